#include <gtest/gtest.h>

#include "drivers/f2system/crospang_driver.h"
#include "drivers/f2system/f2system_family.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

struct CrospangTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_f2system);
    // DI / JR $: the tests play the program's part through the ports. The
    // sample file covers only the first 64 KB.
    ASSERT_TRUE(StartTitle("f2system", "crospang", "crospang",
                           {{"sound.bin", {0xF3, 0x18, 0xFE}}, {"pcm.bin", std::vector<uint8_t>(0x10000, 0x11)}},
                           {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  CrospangDriver* d() { return driver<CrospangDriver>(); }
};

// A command is read once; the program's own write to the port reads back
// once too; Stop leaves 1 for the program.
TEST_F(CrospangTest, CommandPortClearsWhenRead) {
  ASSERT_TRUE(d()->Play(0x2A));
  EXPECT_EQ(CrospangDriver::PortRead(6), 0x2A);
  EXPECT_EQ(CrospangDriver::PortRead(6), 0);
  ASSERT_TRUE(d()->Play(0x2B));
  ASSERT_TRUE(d()->Play(0x2C));  // before the read: replaces the first
  EXPECT_EQ(CrospangDriver::PortRead(0x0306), 0x2C);
  CrospangDriver::PortWrite(6, 0x55);
  EXPECT_EQ(CrospangDriver::PortRead(6), 0x55);
  EXPECT_EQ(CrospangDriver::PortRead(6), 0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(CrospangDriver::PortRead(6), CrospangDriver::kStopCode);
}

// Ports 0/1 reach the YM3812, 2 the MSM6295; other ports hold the last byte.
TEST_F(CrospangTest, PortsReachTheChipsAndLatchTheRest) {
  CrospangDriver::PortWrite(0, 0x20);
  CrospangDriver::PortWrite(1, 0x21);
  EXPECT_EQ(d()->GetOpl()->GetRegister(0x20), 0x21);
  EXPECT_EQ(CrospangDriver::PortRead(2) & 0xF0, 0xF0);
  CrospangDriver::PortWrite(0x40, 0x5A);
  EXPECT_EQ(CrospangDriver::PortRead(0x40), 0x5A);
  EXPECT_EQ(CrospangDriver::PortRead(0x41), 0);
}

// Past the file the sample ROM reads as ADPCM silence, and program memory
// past the code item is clear; the panel's memory view shows the RAM.
TEST_F(CrospangTest, UnreadAreasAndTheMemoryView) {
  EXPECT_EQ(d()->GetPcm()[0xFFFF], 0x11);
  EXPECT_EQ(d()->GetPcm()[0x10000], 0x80);
  EXPECT_EQ(d()->GetPcm()[CrospangDriver::kPcmSize - 1], 0x80);
  EXPECT_EQ(d()->GetCode()[3], 0);
  EXPECT_EQ(d()->GetCode()[CrospangDriver::kCodeSize - 1], 0);
  EXPECT_EQ(d()->GetView()->GetView(), d()->GetRam());
  EXPECT_EQ(d()->GetView()->GetViewSize(), uint32_t{CrospangDriver::kViewSize});
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "CROSS PANG");
}

// The YM3812's timers hold line 0 until the chip releases it; the
// acknowledge leaves an asserted line alone.
TEST_F(CrospangTest, FmTimersHoldTheIrqUntilReleased) {
  d()->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(CrospangDriver::AcknowledgeIrq(0), 0xFF);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d()->OnTimer(kBoardFmTimerB);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
}

}  // namespace

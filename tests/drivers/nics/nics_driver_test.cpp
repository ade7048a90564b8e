#include <gtest/gtest.h>

#include "drivers/nics/nics_driver.h"
#include "drivers/nics/nics_family.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

using boardtest::Image;

struct NicsTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_nics);
    // The boot stores 5Ah at both ends of the register view, past it and
    // into the program area at 0100h, then idles with interrupts off: the
    // tests play the program's part through the ports.
    // The sample file covers only the first 64 KB.
    Image code(0x100);
    code.emit({0xF3, 0x3E, 0x5A, 0x32, 0x00, 0xF8, 0x32, 0xFF, 0xF9, 0x32, 0x00, 0xFA, 0x32, 0x00, 0x01, 0x18, 0xFE});
    ASSERT_TRUE(StartTitle("nics", "drgnbowl", "drgnbowl",
                           {{"sound.bin", code.bytes}, {"pcm.bin", std::vector<uint8_t>(0x10000, 0x11)}},
                           {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  NicsDriver* d() { return driver<NicsDriver>(); }
  int Line() { return d()->GetCpu().GetLine(0); }
};

// A code is latched whole-byte and raises line 0; reading the latch clears
// the line but keeps the code; Stop latches 7 and raises it again.
TEST_F(NicsTest, LatchReadAnswersTheRequestAndKeepsTheCode) {
  EXPECT_EQ(Line(), CPU_LINE_CLEAR);
  ASSERT_TRUE(d()->Play(0x123));
  EXPECT_EQ(d()->GetLatch(), 0x23);
  EXPECT_EQ(Line(), CPU_LINE_ASSERT);
  EXPECT_EQ(NicsDriver::AcknowledgeIrq(0), 0xFF);  // the acknowledge leaves an asserted line
  EXPECT_EQ(Line(), CPU_LINE_ASSERT);
  EXPECT_EQ(NicsDriver::PortRead(0x12C0), 0x23);
  EXPECT_EQ(Line(), CPU_LINE_CLEAR);
  EXPECT_EQ(NicsDriver::PortRead(0xC0), 0x23);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetLatch(), NicsDriver::kStopCode);
  EXPECT_EQ(Line(), CPU_LINE_ASSERT);
  // The program's own write replaces the latch without a request.
  EXPECT_EQ(NicsDriver::PortRead(0xC0), NicsDriver::kStopCode);
  NicsDriver::PortWrite(0xC0, 0x44);
  EXPECT_EQ(NicsDriver::PortRead(0xC0), 0x44);
  EXPECT_EQ(Line(), CPU_LINE_CLEAR);
}

// Ports 0/1 reach the YM2151, 0x80 the MSM6295; other ports hold the last
// byte written, zero before any.
TEST_F(NicsTest, PortsReachTheChipsAndHoldTheRest) {
  NicsDriver::PortWrite(0x00, 0x28);
  NicsDriver::PortWrite(0x01, 0x4A);
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x28), 0x4A);
  EXPECT_EQ(NicsDriver::PortRead(0x80) & 0xF0, 0xF0);
  EXPECT_EQ(NicsDriver::PortRead(0x80) & 0x0F, 0x00);
  NicsDriver::PortWrite(0x40, 0x5A);
  EXPECT_EQ(NicsDriver::PortRead(0x40), 0x5A);
  EXPECT_EQ(NicsDriver::PortRead(0x41), 0);
}

// The YM2151's timers do not interrupt the Z80.
TEST_F(NicsTest, FmTimersStayOffTheLine) {
  NicsDriver::PortWrite(0x00, 0x14);
  NicsDriver::PortWrite(0x01, 0x3F);  // both timers loaded, both flags enabled
  d()->OnTimer(kBoardFmTimerA);
  d()->OnTimer(kBoardFmTimerB);
  d()->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(Line(), CPU_LINE_CLEAR);
}

// Past the file the sample ROM reads as ADPCM silence; the register view
// shows the first 512 bytes of RAM with the boot's writes, and no more.
TEST_F(NicsTest, SampleFillAndTheRegisterView) {
  EXPECT_EQ(d()->GetPcm()[0xFFFF], 0x11);
  EXPECT_EQ(d()->GetPcm()[0x10000], 0x80);
  EXPECT_EQ(d()->GetPcm()[NicsDriver::kPcmSize - 1], 0x80);
  ASSERT_EQ(d()->GetView()->GetView(), d()->GetRam());
  EXPECT_EQ(d()->GetView()->GetViewSize(), uint32_t{NicsDriver::kViewSize});
  EXPECT_EQ(d()->GetRam()[0x000], 0x5A);
  EXPECT_EQ(d()->GetRam()[0x1FF], 0x5A);
  EXPECT_EQ(d()->GetRam()[0x200], 0x5A);  // RAM, but past the view
  EXPECT_TRUE(InMixer(d()->GetView()));
  EXPECT_TRUE(InMixer(d()->GetOpm()));
  EXPECT_TRUE(InMixer(d()->GetOki()));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DRAGON BOWL");
}

// The program area takes no writes, and past the item it is clear.
TEST_F(NicsTest, ProgramAreaIsReadOnly) {
  EXPECT_EQ(d()->GetCode()[0x0100], 0);
  EXPECT_EQ(d()->GetCode()[NicsDriver::kCodeSize - 1], 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/mitchell/dblwings_driver.h"
#include "drivers/mitchell/mitchell_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/mitchell/dblwings_fixture.h"

namespace {

using namespace dblwingstest;

struct DblWingsTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_mitchell);
    // DI / JR $: the tests play the program's part through the handlers.
    std::vector<uint8_t> code(0x100, 0);
    code[0] = 0xF3;
    code[1] = 0x18;
    code[2] = 0xFE;
    code[0x42] = 0x5A;
    ASSERT_TRUE(StartTitle("mitchell", "dblewing", "dblewing",
                           {{"sound.bin", code}, {"pcm.bin", std::vector<uint8_t>(0x1000, 0x11)}},
                           {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  Wings* d() { return driver<Wings>(); }
  int Line() { return d()->GetCpu().GetLine(0); }
};

// A request while the YM2151 interrupt is pending: reading the latch
// withdraws only the latch's part, so the line stays up; a second read
// gives the same byte; the chip's release then drops the line.
TEST_F(DblWingsTest, SharedInterruptLine) {
  d()->OnTimer(Wings::kOpmTimerA);
  EXPECT_EQ(Line(), CPU_LINE_ASSERT);
  ASSERT_TRUE(d()->Play(0x133));
  EXPECT_EQ(Wings::Read(Wings::kFlagsAddress), Wings::kOpmFlag | Wings::kLatchFlag);
  EXPECT_EQ(Wings::Read(Wings::kLatchAddress), 0x33u);
  EXPECT_EQ(Line(), CPU_LINE_ASSERT);
  EXPECT_EQ(Wings::Read(Wings::kFlagsAddress), Wings::kOpmFlag);
  EXPECT_EQ(Wings::Read(Wings::kLatchAddress), 0x33u);
  EXPECT_EQ(Wings::Read(Wings::kFlagsAddress), Wings::kOpmFlag);
  d()->OnTimer(Wings::kOpmIrqRelease);
  EXPECT_EQ(Line(), CPU_LINE_CLEAR);
  EXPECT_EQ(d()->GetFlags(), 0);

  // The release with a request still unread keeps the line up.
  ASSERT_TRUE(d()->Stop());
  d()->OnTimer(Wings::kOpmTimerB);
  d()->OnTimer(Wings::kOpmIrqRelease);
  EXPECT_EQ(Line(), CPU_LINE_ASSERT);
  EXPECT_EQ(Wings::Read(Wings::kLatchAddress), 0x00u);
  EXPECT_EQ(Line(), CPU_LINE_CLEAR);
}

// The chips' addresses, the rest of the I/O area, the code through the
// ports, and the sample ROM past its file.
TEST_F(DblWingsTest, MapPortsAndSampleRom) {
  Wings::Write(0xA000, 0x20);
  Wings::Write(0xA001, 0xC7);
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x20), 0xC7);
  EXPECT_EQ(Wings::Read(0xB000), d()->GetOki()->ReadStatus());
  EXPECT_EQ(Wings::Read(0xA002), 0xFFu);
  EXPECT_EQ(Wings::Read(0xE000), 0xFFu);
  EXPECT_EQ(dblwings_port_read(0x0042), 0x5A);
  EXPECT_EQ(d()->GetPcm()[0x0FFF], 0x11);
  EXPECT_EQ(d()->GetPcm()[0x1000], 0x80);
  EXPECT_EQ(d()->GetPcm()[Wings::kPcmSize - 1], 0x80);
  EXPECT_EQ(d()->GetOki()->GetRomMask(), 0x7FFFFu);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DOUBLE WINGS");
}

// Update rounds: half a cycle's time runs one cycle, less runs none.
TEST_F(DblWingsTest, UpdateRoundsToWholeCycles) {
  const uint64_t before = d()->GetCpu().ElapsedCycles();
  d()->Update(0.49 / Wings::kCpuClock, 44100.0);
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), before);
  d()->Update(0.5 / Wings::kCpuClock, 44100.0);
  EXPECT_GT(d()->GetCpu().ElapsedCycles(), before);
}

}  // namespace

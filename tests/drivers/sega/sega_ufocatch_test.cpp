// The first UFO Catcher's sound board: a Z80 program that polls the latch at
// 0xE000, keeps its work in the I/O space and writes two SN76489A at 0x4000
// and 0x6000.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_ufocatch_driver.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/ufocatch_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using ufocatchtest::Program;
using ufocatchtest::kBootLatch;
using ufocatchtest::kIoSeen;
using ufocatchtest::kIrqCount;
using ufocatchtest::kToneCode;
using ufocatchtest::kToneHz;
using ufocatchtest::kTonePeriod;

struct UfoCatcherTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    ASSERT_TRUE(StartTitle("sega", "ufocatch", "ufocatch", {{"sound.bin", Program()}}, {{"code", "sound.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  UfoCatcherDriver* d() { return driver<UfoCatcherDriver>(); }
};

// 0xE000 gives the latch; every other address from 0x4000 up is the I/O
// space, whose two chip addresses also reach the chips.
TEST_F(UfoCatcherTest, LatchAndIoSpace) {
  EXPECT_EQ(d()->GetIo()[kIoSeen], 0x5A);
  EXPECT_EQ(d()->GetIo()[kBootLatch], 0x00);
  ASSERT_TRUE(d()->Play(0x1C3));
  EXPECT_EQ(UfoCatcherDriver::IoRead(0xE000), 0xC3);
  UfoCatcherDriver::IoWrite(0xE000, 0x12);
  EXPECT_EQ(UfoCatcherDriver::IoRead(0xE000), 0xC3);
  EXPECT_EQ(d()->GetIo()[0xE000], 0x12);
  UfoCatcherDriver::IoWrite(0xFFFF, 0x34);
  EXPECT_EQ(UfoCatcherDriver::IoRead(0xFFFF), 0x34);
  const int psg1_level = d()->GetPsg(0)->GetRegister(1);
  UfoCatcherDriver::IoWrite(0x6000, 0x9A);
  EXPECT_EQ(d()->GetPsg(1)->GetRegister(1), 0x0A);
  EXPECT_EQ(d()->GetPsg(0)->GetRegister(1), psg1_level);
  EXPECT_EQ(UfoCatcherDriver::IoRead(0x6000), 0x9A);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "UFO CATCHER");
}

// The 240 Hz interrupt stays asserted until the Z80 takes it, and the
// acknowledge clears it: one interrupt per tick.
TEST_F(UfoCatcherTest, InterruptAt240HzClearedByTheAcknowledge) {
  Render(0.5);
  EXPECT_NEAR(d()->GetIo()[kIrqCount], 120, 2);
  const uint8_t count = d()->GetIo()[kIrqCount];
  d()->OnTimer(UfoCatcherDriver::kTickTimerId);
  d()->GetCpu().Execute(200);
  EXPECT_EQ(d()->GetIo()[kIrqCount], uint8_t(count + 1));
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

// Stop leaves 0xFF for a second of the program from reset, then silences
// both chips.
TEST_F(UfoCatcherTest, StopRunsASecondWithTheStopLatch) {
  ASSERT_TRUE(d()->Play(kToneCode));
  EXPECT_NEAR(sigtest::PeakFrequency(Render(0.4), Rate(), 8192, 50.0, 0.0), kToneHz, 6.0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetLatch(), UfoCatcherDriver::kStopLatch);
  EXPECT_EQ(d()->GetIo()[kBootLatch], UfoCatcherDriver::kStopLatch);
  EXPECT_GE(d()->GetCpu().ElapsedCycles(), uint64_t{UfoCatcherDriver::kStopCycles});
  EXPECT_LT(d()->GetCpu().ElapsedCycles(), uint64_t{UfoCatcherDriver::kStopCycles} + 32);
  for (int chip = 0; chip < 2; ++chip)
    for (int reg : {1, 3, 5, 7}) EXPECT_EQ(d()->GetPsg(chip)->GetRegister(reg), 0x0F) << chip << " " << reg;
  EXPECT_LT(boardtest::TailPeak(Render(0.2)), 1.0);
}

}  // namespace

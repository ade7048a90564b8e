// Yamato's sound board: a Z80 program that polls ports 4 and 8 and writes
// two AY-3-8910 on ports 0-1 and 2-3; no interrupts.
#include <gtest/gtest.h>

#include <mutex>

#include <atomic>
#include <thread>
#include <vector>

#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_yamato_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/yamato_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using yamatotest::Program;
using yamatotest::kHighSeen;
using yamatotest::kIrqCount;
using yamatotest::kLowSeen;
using yamatotest::kToneCode;
using yamatotest::kToneHz;
using yamatotest::kTonePeriod;

struct YamatoTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    ASSERT_TRUE(StartTitle("sega", "yamato", "yamato", {{"sound.bin", Program()}}, {{"code", "sound.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  YamatoDriver* d() { return driver<YamatoDriver>(); }
};

// Bit 8 picks the port; the program takes the code in the 3000 cycles Play
// runs, with no Update between.
TEST_F(YamatoTest, PlayPicksThePortAndRunsTheProgram) {
  const uint64_t before = d()->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d()->Play(0x105));
  EXPECT_EQ(d()->GetPorts()[YamatoDriver::kHighCodePort], 0x05);
  EXPECT_EQ(d()->GetPorts()[YamatoDriver::kLowCodePort], 0x00);
  EXPECT_EQ(d()->GetRam()[kHighSeen], 0x05);
  EXPECT_GE(d()->GetCpu().ElapsedCycles() - before, uint64_t{YamatoDriver::kRunCycles});
  ASSERT_TRUE(d()->Play(0x05));
  EXPECT_EQ(d()->GetPorts()[YamatoDriver::kLowCodePort], 0x05);
  EXPECT_EQ(d()->GetRam()[kLowSeen], 0x05);
  EXPECT_EQ(d()->GetPsg(0)->GetRegister(7), 0x3E);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetPorts()[YamatoDriver::kLowCodePort], 0x00);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "YAMATO");
}

// Ports 0-1 reach AY #1 and 2-3 AY #2; every port reads back its last byte.
TEST_F(YamatoTest, PortsReachTheTwoChips) {
  YamatoDriver::PortWrite(0x02, 0x07);
  YamatoDriver::PortWrite(0x03, 0x2D);
  EXPECT_EQ(d()->GetPsg(1)->GetRegister(7), 0x2D);
  EXPECT_NE(d()->GetPsg(0)->GetRegister(7), 0x2D);
  EXPECT_EQ(YamatoDriver::PortRead(0x0103), 0x2D);
  YamatoDriver::PortWrite(0x77, 0x99);
  EXPECT_EQ(YamatoDriver::PortRead(0x77), 0x99);
}

// The timer only cuts Update into slices: the program's interrupt routine
// never runs, yet the polled code still plays.
TEST_F(YamatoTest, NoInterruptsAndTheToneStillPlays) {
  ASSERT_TRUE(d()->Play(kToneCode));
  const std::vector<double> tone = Render(0.5);
  EXPECT_EQ(d()->GetRam()[kIrqCount], 0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 8192, 50.0, 0.0), kToneHz, 6.0);
}

// Stop is Play under the lock: called from another thread while the sound
// task renders, neither side waits for ever.
TEST_F(YamatoTest, StopFromAnotherThreadWhileRendering) {
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    for (int i = 0; i < 200; ++i) {
      std::lock_guard<plat::CriticalSection> mixing(task().GetMixingLock());  // as the keys and the server do
      d()->StopLocked();
    }
    done = true;
  });
  Render(0.5);
  stopper.join();
  EXPECT_TRUE(done);
}

TEST(YamatoNoArchive, OpenFailsNamingTheArchive) {
  struct Fixture : boardtest::BoardTest {
    void TestBody() override {}
  } f;
  f.SetUpBoard(&ssRegisterFamily_sega);
  f.Entry("sega", "yamato", "nothere", {{"code", "sound.bin"}});
  EXPECT_FALSE(f.Start());
  ASSERT_NE(f.task().GetDriver(), nullptr);
  EXPECT_EQ(f.task().GetDriver()->GetErrorKind(), 3);
  EXPECT_EQ(f.task().GetDriver()->GetErrorText(), "Archive open error: nothere");
  ssSoundTask::DestroyInstance();
}

}  // namespace

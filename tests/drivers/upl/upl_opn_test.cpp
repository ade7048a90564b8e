// The UPL boards with YM2203s: Ninja Kid II (two chips and a sample player
// from an 8-bit PCM ROM), Atomic Robokid (two chips, only the first one
// interrupting) and Task Force Harrier (one chip and two MSM6295s with
// banked ROM windows). Each polls a latch for its code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/upl/ninjakid_driver.h"
#include "drivers/upl/robokid_driver.h"
#include "drivers/upl/tharrier_driver.h"
#include "drivers/upl/upl_family.h"
#include "sound/chips/dac.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/upl/upl_opn_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using upltest::OpnProgram;

struct UplOpnTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_upl); }
  void Restart() {
    ssSoundTask::DestroyInstance();
    SetUpBoard(&ssRegisterFamily_upl);
  }
  double TonePeak(double seconds) {
    const std::vector<double> out = Render(seconds);
    const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    return sigtest::PeakFrequency(tone, Rate(), 32768, 50.0, 0.0);
  }
};

TEST_F(UplOpnTest, EachBoardPlaysItsFmToneFromItsLatch) {
  struct Case {
    const char* type;
    uint16_t stack, latch;
    uint8_t base;
    int32_t offset;  // of the code item
  };
  const Case cases[] = {
      {"ninjakid2", 0xC700, 0xE000, 0x00, 0},
      {"ninjakid2", 0xC700, 0xE000, 0x80, 0},
      {"robokid", 0xF000, 0xE000, 0x80, 0x1000},  // Robokid reads every item to 0
      {"tharrier", 0xC700, 0xF000, 0x00, 0},  // on the engine of the setting
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.base));
    Restart();
    ASSERT_TRUE(StartTitle("upl", c.type, "oplfix", {{"prog.bin", OpnProgram(c.stack, c.latch, c.base)}},
                           {{"code", "prog.bin", c.offset}}, {{"opn_mix", 256}}));
    ASSERT_TRUE(task().GetDriver()->Play(0x110));
    EXPECT_EQ(cpumem_read8(c.latch), 0x10);
    const double hz = boardtest::OpnToneHz(1500000.0);
    EXPECT_NEAR(TonePeak(1.0), hz, hz * 0.001);
  }
}

TEST_F(UplOpnTest, NinjaKidPcmBecomesSamplesThatEndAtZero) {
  std::vector<uint8_t> pcm(NinjaKidDriver::kPcmBytes + 0x100, 0x00);  // longer than its area
  for (int i = 0x200; i < 0x200 + 160; ++i) pcm[i] = 0x40;             // sample 2: 10 ms
  for (int i = 0x300; i < 0x300 + 8000; ++i) pcm[i] = 0xC0;            // sample 3: half a second
  pcm[0xFFFF] = 0xFF;
  pcm[0x1FFFF] = 0x77;  // bytes past the first 64 KB are not samples
  ASSERT_TRUE(StartTitle("upl", "ninjakid2", "nk2fix", {{"prog.bin", OpnProgram(0xC700, 0xE000, 0)}, {"pcm.bin", pcm}},
                         {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}));
  auto* d = driver<NinjaKidDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPcm()[0x200], 0x40 * 128);
  EXPECT_EQ(d->GetPcm()[0x300], 0xC0 * 128);
  EXPECT_EQ(d->GetPcm()[0xFFFF], 0xFF * 128);
  EXPECT_EQ(d->GetPcm()[0x1FF], 0);

  cpumem_write8(0xF000, 2);
  EXPECT_TRUE(d->GetSamples()->IsPlaying());
  Render(0.05);
  EXPECT_FALSE(d->GetSamples()->IsPlaying());  // ended at its first zero
  cpumem_write8(0xF000, 3);
  Render(0.05);
  EXPECT_TRUE(d->GetSamples()->IsPlaying());
  cpumem_write8(0xF000, 1);  // a sample that starts with zero stops the player
  EXPECT_FALSE(d->GetSamples()->IsPlaying());
}

// Both chips report their timers under ids 1 and 2; a release (id 3) from
// either clears the line, and the acknowledge leaves it alone.
TEST_F(UplOpnTest, NinjaKidInterruptLineAndLatchPage) {
  ASSERT_TRUE(
      StartTitle("upl", "ninjakid2", "nk2fix", {{"prog.bin", OpnProgram(0xC700, 0xE000, 0)}}, {{"code", "prog.bin"}}));
  auto* d = driver<NinjaKidDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // no boot run
  d->OnTimer(kBoardFmTimerA);
  d->OnTimer(kBoardFmTimerB);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(NinjaKidDriver::AcknowledgeIrq(0), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Play(0x42));
  EXPECT_EQ(cpumem_read8(0xE000), 0x42);
  EXPECT_EQ(cpumem_read8(0xE001), 0xFF);
  cpumem_port_write(0x81, 0x12);  // kept in the port array as well
  EXPECT_EQ(cpumem_port_read(0x81), 0x12);
}

TEST_F(UplOpnTest, RobokidSecondChipNeverInterrupts) {
  ASSERT_TRUE(
      StartTitle("upl", "robokid", "rkfix", {{"prog.bin", OpnProgram(0xF000, 0xE000, 0)}}, {{"code", "prog.bin"}}));
  auto* d = driver<RobokidDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), RobokidDriver::kBootCycles, 30.0);
  for (int id : {RobokidDriver::kSecondTimerA, RobokidDriver::kSecondTimerB}) {
    d->OnTimer(id);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR) << id;
  }
  d->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  cpumem_port_write(0x40, 0x5A);
  EXPECT_EQ(cpumem_port_read(0x40), 0x5A);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetRam()[RobokidDriver::kLatchAddress], 0);
}

// Each window starts as the first 128 KB of its file over an empty upper
// half; bank n (0-2) copies the file's 128 KB at 20000h + n x 20000h there.
TEST_F(UplOpnTest, HarrierBankWindows) {
  const std::vector<uint8_t> pcm1 = boardtest::Pattern(TaskForceHarrierDriver::kPcmSize + 0x1000, 1);
  const std::vector<uint8_t> pcm2 = boardtest::Pattern(TaskForceHarrierDriver::kPcmSize, 2);
  ASSERT_TRUE(StartTitle("upl", "tharrier", "thfix",
                         {{"prog.bin", OpnProgram(0xC700, 0xF000, 0)}, {"p1.bin", pcm1}, {"p2.bin", pcm2}},
                         {{"code", "prog.bin"}, {"pcm1", "p1.bin"}, {"pcm2", "p2.bin"}}));
  auto* d = driver<TaskForceHarrierDriver>();
  ASSERT_NE(d, nullptr);
  const int bank = TaskForceHarrierDriver::kBankSize;
  auto holds = [&](int chip, int half, const std::vector<uint8_t>& file, int from) {
    return std::equal(d->GetWindow(chip) + half * bank, d->GetWindow(chip) + (half + 1) * bank, file.begin() + from);
  };
  const std::vector<uint8_t> zeros(bank, 0);
  for (int chip = 0; chip < 2; ++chip) {
    EXPECT_TRUE(holds(chip, 0, chip ? pcm2 : pcm1, 0)) << chip;
    EXPECT_TRUE(holds(chip, 1, zeros, 0)) << chip;
  }
  cpumem_write8(0xF600, 1);
  EXPECT_TRUE(holds(0, 1, pcm1, 0x40000));
  cpumem_write8(0xF600, 3);  // no bank: the window stays
  EXPECT_TRUE(holds(0, 1, pcm1, 0x40000));
  cpumem_write8(0xF600, 6);  // only the low two bits count
  EXPECT_TRUE(holds(0, 1, pcm1, 0x60000));
  EXPECT_TRUE(holds(1, 1, zeros, 0));
  cpumem_write8(0xF700, 0);
  EXPECT_TRUE(holds(1, 1, pcm2, 0x20000));

  EXPECT_EQ(d->GetOki(0)->GetRomMask(), 0x3FFFFu);
  EXPECT_EQ(cpumem_read8(0xF400), d->GetOki(0)->ReadStatus());
  EXPECT_EQ(cpumem_read8(0xF200), 0xFF);
  EXPECT_EQ(cpumem_port_read(0x22), 0xFF);
  ASSERT_TRUE(d->Play(0x37));
  EXPECT_EQ(cpumem_read8(0xF000), 0x37);
}

}  // namespace

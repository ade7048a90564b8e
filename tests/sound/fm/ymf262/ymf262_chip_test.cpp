/*
 * Plays the YMF262 chip class through its ports and checks the sound, the core's state and the
 * channel records. The Ymf262Task tests put the chip in a driver inside the sound task, so the
 * scheduler runs its timers and the mixer its output; the other tests build a chip alone and
 * render it directly. Both depend on the sampling rate held in the sound task's settings.
 * Registers from 0x100 up land in bank 1 only after 0x105 has been set to 1, which is why many
 * tests write it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "classic/sound/ymf262.h"
#include "sound/fm/ymf262.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/fm/ymf262/opl3_fixture.h"

using namespace opl3test;

namespace {

std::unique_ptr<ssYMF262> MakeOpl3(int model = 0) {
  UseOutputRate();
  auto chip = std::make_unique<ssYMF262>(kTimerA, kTimerB, model);
  EXPECT_TRUE(chip->Init(kClock, kRate));
  return chip;
}

struct Ymf262Task : ::testing::Test {
  void SetUp() override {
    ssSoundTask::DestroyInstance();
    // The rate is a setting of the sound task instance, so it has to be set after the old instance
    // is destroyed, or it would be lost with it.
    UseOutputRate();
  }
  void TearDown() override { ssSoundTask::DestroyInstance(); }
  static ChipDriver<ssYMF262>* Start() {
    // The driver owns the chip made here. The result is null when the driver could not be started,
    // so callers assert on it before using the chip.
    return StartDriver<ssYMF262>([] {
      auto* chip = new ssYMF262(kTimerA, kTimerB);
      chip->Init(kClock, kRate);
      return chip;
    });
  }
};

// ---- through the sound task ------------------------------------------------------------

TEST_F(Ymf262Task, TonesRenderAtTheirPitchThroughTheMixerAndShowTheirNotes) {
  // F x 2^(block - 1) x clock / (288 x 2^19) Hz; 57 = A4 at 440 Hz.
  struct Case {
    // Example: block 4 with F-number 0x244 = 580 gives 580 x 8 x 14318180 / (288 x 524288), about
    // 440 Hz, hence note 57.
    int block, fnum;
    uint8_t note;
  } cases[] = {{2, 0x2D0, 37}, {3, 0x3FF, 55}, {4, 0x244, 57}, {5, 0x1C8, 65}, {6, 0x155, 72}, {7, 0x200, 91}};
  for (const Case& c : cases) {
    // Each case gets a new sound task, so no tone of the case before is left in the mix.
    ssSoundTask::DestroyInstance();
    UseOutputRate();
    auto* d = Start();
    ASSERT_NE(d, nullptr);
    ssYMF262& chip = *d->chip;
    Reg(chip, 0x105, 0x01);
    // Channel index 12 is in bank 1, so the pitch is also checked through ports 2 and 3.
    Sine(chip, 12, c.block, c.fnum);
    const double hz = c.fnum * std::pow(2.0, c.block - 1) * kClock / (288.0 * 524288.0);
    const Stereo s = Mix(65536);
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(s.left, kRate), hz), 0.0, 5.0) << c.block << " " << c.fnum;
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(s.right, kRate), hz), 0.0, 5.0) << c.block << " " << c.fnum;
    EXPECT_EQ(chip.GetChannelInfo(12)->note, c.note) << c.block << " " << c.fnum;
  }
}

TEST_F(Ymf262Task, TimerAExpiresAtFourTicksAndTheFallReachesTheDriver) {
  auto* d = Start();
  ASSERT_NE(d, nullptr);
  ssYMF262& chip = *d->chip;
  // The timer counts up from the loaded value, so 0xFF overflows after a single step, the shortest
  // period: 4 x 288 clocks, about 80.5 microseconds.
  Reg(chip, 0x02, 0xFF);
  Reg(chip, 0x04, 0x01);
  Mix(kRate / 10);
  const double period = 4 * 288.0 / kClock;
  const std::vector<double> t = d->Times(kTimerA);
  // An assertion that stops the test, since t[0] is read next and the loop needs at least two
  // intervals to compare.
  ASSERT_GE(t.size(), 3u);
  EXPECT_NEAR(t[0], period, 1e-9);
  for (size_t i = 1; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], period, 1e-9);
  EXPECT_TRUE(d->Times(kTimerB).empty());
  // Bit 7 is the interrupt flag and bit 6 the flag of timer A.
  EXPECT_EQ(chip.Read(0), 0xC0);
  EXPECT_EQ(chip.OnTimerA(), 1);
  EXPECT_TRUE(d->Times(kRelease).empty());  // a rising line calls nothing
  // Bit 7 of register 0x04 resets the flags. That lets the interrupt line fall, and the fall is
  // the one call the driver receives.
  Reg(chip, 0x04, 0x80);
  EXPECT_EQ(chip.Read(0), 0);
  EXPECT_EQ(d->Times(kRelease).size(), 1u);
}

// ---- output ------------------------------------------------------------------------------

TEST(Ymf262Chip, OutputsAAndBAreTheLeftAndRightOfThePair) {
  // Bits 4 and 5 of the 0xC0 register switch outputs A and B. 0xC0 sets only bits 6 and 7, for the
  // other two outputs, so the pair stays silent.
  struct Case {
    int c0;
    double left, right;
  } cases[] = {{0x10, 4084, 0}, {0x20, 0, 4084}, {0x30, 4084, 4084}, {0xC0, 0, 0}};
  for (const Case& c : cases) {
    auto chip = MakeOpl3();
    EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32);
    EXPECT_EQ(chip->GetOutputCount(), 1);
    Reg(*chip, 0x105, 0x01);
    Sine(*chip, 0, 4, 0x244, c.c0);
    const Stereo s = Render(*chip, 4096);
    EXPECT_EQ(Max(s.left), c.left) << c.c0;
    EXPECT_EQ(Max(s.right), c.right) << c.c0;
  }
}

TEST(Ymf262Chip, Opl2ModeSendsPortTwoDataToBankZero) {
  auto chip = MakeOpl3();
  chip->Write(2, 0xA0);
  chip->Write(3, 0x44);
  EXPECT_EQ(chip->GetRegister(0xA0), 0x44);
  EXPECT_EQ(chip->GetRegister(0x1A0), 0x00);
  EXPECT_EQ(chip->GetCore()->channels[0].freq_word, 0x44u);
  // 0x105 itself is always written in bank 1.
  chip->Write(2, 0x05);
  chip->Write(3, 0x01);
  // 0x105 must get through in OPL2 mode, because it is the register that switches the mode on.
  // After that the same two port writes reach channel index 9 instead of 0.
  EXPECT_TRUE(chip->IsOpl3Mode());
  EXPECT_EQ(chip->GetRegister(0x105), 0x01);
  chip->Write(2, 0xA0);
  chip->Write(3, 0x55);
  EXPECT_EQ(chip->GetRegister(0x1A0), 0x55);
  EXPECT_EQ(chip->GetCore()->channels[9].freq_word, 0x55u);
}

TEST(Ymf262Chip, MutingAChannelSilencesTheCore) {
  auto chip = MakeOpl3();
  Reg(*chip, 0x105, 0x01);
  Sine(*chip, 17, 4, 0x244);
  chip->SetMuteMask(1u << 17);
  EXPECT_EQ(Max(Render(*chip, 2048).left), 0);
  chip->SetMuteMask(0);
  // The note was never released, so it comes back at full level without a new key-on.
  EXPECT_EQ(Max(Render(*chip, 2048).left), 4084);
}

// ---- channel view ------------------------------------------------------------------------

TEST(Ymf262View, TwentyThreeNamedRecordsByModel) {
  // The last case is a model number without a name of its own, which falls back to YMF262.
  struct Case {
    int model;
    const char* name;
  } cases[] = {{0, "YMF262"}, {1, "YMF278B"}, {2, "YMF297"}, {7, "YMF262"}};
  for (const Case& c : cases) {
    auto chip = MakeOpl3(c.model);
    EXPECT_EQ(chip->GetName(), c.name);
    EXPECT_EQ(chip->GetClock(), kClock);
    // Stops the test on a wrong count, since the loops below dereference all 23 records.
    ASSERT_EQ(chip->GetChannelCount(), 23);
    EXPECT_EQ(chip->GetChannelInfo(23), nullptr);
    const std::string n = c.name;
    EXPECT_EQ(std::string(chip->GetChannelInfo(0)->name), n + " Ch1");
    EXPECT_EQ(std::string(chip->GetChannelInfo(17)->name), n + " Ch18");
    const char* rhythm[] = {"BD", "SD", "TOM", "TC", "HH"};
    for (int v = 0; v < 5; ++v) EXPECT_EQ(std::string(chip->GetChannelInfo(18 + v)->name), n + " RHY-" + rhythm[v]);
    for (int i = 0; i < 23; ++i) {
      const ssChannelInfo* info = chip->GetChannelInfo(i);
      EXPECT_EQ(info->status, 0);
      EXPECT_EQ(info->note, 57);
      EXPECT_EQ(info->pan, 10);
      EXPECT_EQ(info->flags, 0x8088u);
      EXPECT_EQ(info->decay, 1);
      EXPECT_EQ(info->real_chip, 0);
    }
  }
}

TEST(Ymf262View, RhythmModeTurnsChannelsSevenToNineOffAndKeysTheVoices) {
  auto chip = MakeOpl3();
  for (int c = 6; c < 9; ++c) Reg(*chip, 0xB0 + c, 0x31);
  for (int c = 6; c < 9; ++c) EXPECT_EQ(chip->GetChannelInfo(c)->status, 255) << c;
  Reg(*chip, 0xBD, 0x20 | 0x10 | 0x01);  // BD and HH
  // Rhythm mode takes these channels over: their records show a key-off although the key bits in
  // 0xB6-0xB8 are still set.
  for (int c = 6; c < 9; ++c) EXPECT_EQ(chip->GetChannelInfo(c)->status, 0x80) << c;
  EXPECT_EQ(chip->GetChannelInfo(ssYMF262::kBD)->status, 255);
  // SD was not keyed, so it keeps the initial 0, which differs from the 0x80 of a released key.
  EXPECT_EQ(chip->GetChannelInfo(ssYMF262::kSD)->status, 0);
  EXPECT_EQ(chip->GetChannelInfo(ssYMF262::kHH)->status, 255);
  // The rhythm voices follow their channels' notes.
  Reg(*chip, 0xA7, 0x44);
  Reg(*chip, 0xB7, 0x12);
  // SD and HH both belong to channel 8 and share its frequency word, 0x12 from 0xB7 over 0x44 from
  // 0xA7.
  EXPECT_EQ(chip->GetChannelInfo(ssYMF262::kSD)->note, chip->GetNote(0x1244));
  EXPECT_EQ(chip->GetChannelInfo(ssYMF262::kHH)->note, chip->GetNote(0x1244));
}

TEST(Ymf262View, SecondChannelOfAJoinedPairLeavesItsRecordAlone) {
  auto chip = MakeOpl3();
  Reg(*chip, 0x105, 0x01);
  Reg(*chip, 0x104, 0x02);  // pair 2+5 of bank 0
  Reg(*chip, 0xB4, 0x31);
  EXPECT_EQ(chip->GetChannelInfo(4)->status, 0);
  Reg(*chip, 0xC4, 0x10);
  EXPECT_EQ(chip->GetChannelInfo(4)->pan, 10);
  // The pair's last operator level shows on its first channel; its first
  // channel's carrier is no output and shows nothing.
  Reg(*chip, 0x4C, 0x10);  // channel 4's carrier
  // An attenuation step counts double in the view: 0x10 becomes 32, so the level is 95.
  EXPECT_EQ(chip->GetChannelInfo(1)->levels[0], 127 - 32);
  EXPECT_EQ(chip->GetChannelInfo(4)->levels[0], 0);
  // Attenuation 0 would raise the level to 127 if this operator were shown.
  Reg(*chip, 0x44, 0x00);  // channel 1's carrier
  EXPECT_EQ(chip->GetChannelInfo(1)->levels[0], 127 - 32);
  Reg(*chip, 0xB1, 0x31);
  EXPECT_EQ(chip->GetChannelInfo(1)->status, 255);
  // The same channel of bank 1 is not joined.
  Reg(*chip, 0x1B4, 0x31);
  EXPECT_EQ(chip->GetChannelInfo(13)->status, 255);
}

TEST(Ymf262View, PanFollowsOutputsAAndBAndKeepsTheLastLevel) {
  struct Case {
    int c0;
    uint8_t pan, left, right;
  } cases[] = {{0x00, 0, 103, 103}, {0x10, 1, 103, 0}, {0x20, 19, 0, 103}, {0x30, 10, 103, 103}};
  auto chip = MakeOpl3();
  Reg(*chip, 0x105, 0x01);
  Reg(*chip, 0x143, 0x0C);  // channel 10's carrier: 127 - 24
  for (const Case& c : cases) {
    // The low four bits stay at 0x0F in every case, so only the output bits can change the pan.
    Reg(*chip, 0x1C0, c.c0 | 0x0F);
    const ssChannelInfo* info = chip->GetChannelInfo(9);
    EXPECT_EQ(info->pan, c.pan) << c.c0;
    // The 0x20 case zeroes the left level, yet 0x30 brings back 103 with no new level write, so
    // the last level is kept apart from what is shown.
    EXPECT_EQ(info->levels[0], c.left) << c.c0;
    EXPECT_EQ(info->levels[1], c.right) << c.c0;
  }
}

}  // namespace

/*
 * Programs a two-set PSG through latch and data writes, then compares rendered stereo samples,
 * measured frequencies and register views with worked-out values. Set 1 supplies the tone periods
 * and the left attenuations; set 0 supplies the noise control, the noise clock period and the
 * right attenuations, so one sound usually needs writes to both. Chips are built by Make after
 * SetUp has called UseOutputRate. At the default clock a tone of period n holds each half-wave for
 * n samples, which makes exact sample counts possible; pitch tests pass the NTSC clock instead.
 */
#include "sound/chips/t6w28.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/sound/chips/signal.h"
#include "tests/sound/chips/sn76496/psg_fixture.h"

namespace {

using namespace psgtest;

// Each step is 2 dB down, cut to an integer, and 15 is silence. Full level is 32767 / 3, so three
// tones fit in 16 bits and a fourth channel does not.
constexpr int kLevels[16] = {10922, 8675, 6891, 5473, 4348, 3453, 2743, 2179,
                             1731,  1374, 1092, 867,  689,  547,  434,  0};
constexpr int kRightSet = 0, kLeftSet = 1;

class T6W28 : public ::testing::Test {
 protected:
  void SetUp() override { UseOutputRate(); }

  static std::unique_ptr<ssT6W28> Make(uint32_t clock = kSampleClock) {
    auto chip = std::make_unique<ssT6W28>();
    EXPECT_TRUE(chip->Init(clock, kRate));
    return chip;
  }
  // The latch byte carries the low four bits of the period and the data byte the upper six, so the
  // order matters. Period 0x2A7 on channel 1 goes out as 0xA7, then 0x2A.
  static void Tone(ssT6W28& chip, int side, int c, int n) {
    chip.Write(side, 0x80 | (c << 5) | (n & 0x0F));
    chip.Write(side, (n >> 4) & 0x3F);
  }
  static void Att(ssT6W28& chip, int side, int c, int a) {
    chip.Write(side, 0x90 | (c << 5) | (a & 0x0F));
  }
  static void Noise(ssT6W28& chip, int side, int control) {
    chip.Write(side, 0xE0 | (control & 0x0F));
  }
  // Indexes where the signal leaves exact zero. Sample 0 has no predecessor and is not counted, so
  // callers use the distance between two rises.
  static std::vector<size_t> Rises(const std::vector<double>& x) {
    std::vector<size_t> r;
    for (size_t i = 1; i < x.size(); ++i)
      if (x[i] > 0 && x[i - 1] == 0) r.push_back(i);
    return r;
  }
};

TEST_F(T6W28, SetOneAttenuatesLeftAndSetZeroRight) {
  struct Case {
    int right_att, left_att;
  } cases[] = {{0, 0}, {0, 15}, {15, 0}, {3, 9}, {15, 15}};
  for (const Case& c : cases) {
    auto chip = Make();
    // Period 1000 keeps the tone in its first high half for all 16 samples, so sample 8 reads the
    // bare attenuation level.
    Tone(*chip, kLeftSet, 0, 1000);
    Att(*chip, kRightSet, 0, c.right_att);
    Att(*chip, kLeftSet, 0, c.left_att);
    const Stereo x = RenderStereo(*chip, 16);
    EXPECT_EQ(x.left[8], kLevels[c.left_att]) << c.right_att << "/" << c.left_att;
    EXPECT_EQ(x.right[8], kLevels[c.right_att]) << c.right_att << "/" << c.left_att;
  }
}

TEST_F(T6W28, BothSidesPlaySetOnePitch) {
  auto chip = Make(kNtscClock);
  Tone(*chip, kLeftSet, 1, 254);   // 440.4 Hz
  Tone(*chip, kRightSet, 1, 100);  // set 0's generator runs unheard
  Att(*chip, kLeftSet, 1, 0);
  Att(*chip, kRightSet, 1, 0);
  const Stereo x = RenderStereo(*chip, kRate);
  EXPECT_NEAR(sigtest::Frequency(x.left, kRate), 440.40, 0.5);
  EXPECT_NEAR(sigtest::Frequency(x.right, kRate), 440.40, 0.5);

  // Set 0's tone periods change nothing that is heard.
  auto a = Make(kNtscClock), b = Make(kNtscClock);
  for (auto* chip2 : {a.get(), b.get()}) {
    for (int c = 0; c < 3; ++c) {
      Tone(*chip2, kLeftSet, c, 50 + 97 * c);
      Att(*chip2, kLeftSet, c, c);
      Att(*chip2, kRightSet, c, 2 * c);
    }
  }
  // Only chip a gets set 0 periods; all else is equal, so a difference in output could come only
  // from these.
  for (int c = 0; c < 3; ++c) Tone(*a, kRightSet, c, 3 + c);
  const Stereo xa = RenderStereo(*a, 4000), xb = RenderStereo(*b, 4000);
  EXPECT_EQ(xa.left, xb.left);
  EXPECT_EQ(xa.right, xb.right);
}

TEST_F(T6W28, ZeroPeriodCountsAs1024) {
  auto chip = Make(kNtscClock);
  Tone(*chip, kLeftSet, 0, 0);
  Att(*chip, kLeftSet, 0, 0);
  // A tone runs at clock / (32 x period), and 32 x 1024 is 32768.
  EXPECT_NEAR(sigtest::Frequency(RenderStereo(*chip, kRate).left, kRate), kNtscClock / 32768.0, 0.3);
}

TEST_F(T6W28, NoiseFollowsSetZeroControlAndToneThree) {
  auto chip = Make();
  Tone(*chip, kRightSet, 2, 5);
  Tone(*chip, kLeftSet, 2, 9);
  Noise(*chip, kRightSet, 3);  // periodic, clocked by set 0's tone 3
  Att(*chip, kRightSet, 3, 0);
  Att(*chip, kLeftSet, 3, 0);
  Stereo x = RenderStereo(*chip, 2000);
  std::vector<size_t> r = Rises(x.left);
  ASSERT_GE(r.size(), 2u);
  // Periodic noise has one high bit in 15 shifts, and tone 3 at period 5 shifts it every 10
  // samples. Set 1's period 9 would give 270 instead of 150.
  EXPECT_EQ(r[1] - r[0], 15u * 10u);
  EXPECT_EQ(x.left, x.right);

  // Set 0's tone 3 moves the noise clock; set 1's tone 3 and noise control
  // do not.
  Tone(*chip, kRightSet, 2, 8);
  Tone(*chip, kLeftSet, 2, 2);
  Noise(*chip, kLeftSet, 4);
  // The same chip plays on from where it stopped, so only the spacing of rises is checked, not
  // their position.
  x = RenderStereo(*chip, 2000);
  r = Rises(x.left);
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[1] - r[0], 15u * 16u);
  EXPECT_EQ(chip->GetRegister(kLeftSet, 6), 4);
}

TEST_F(T6W28, NoiseShiftRegisterIsFifteenBits) {
  for (bool white : {false, true}) {
    auto chip = Make();
    Tone(*chip, kRightSet, 2, 1);
    Noise(*chip, kRightSet, (white ? 4 : 0) | 3);
    Att(*chip, kLeftSet, 3, 0);
    // Three full runs of the longest 15-bit sequence, 2^15 - 1 bits. Period 1 shifts every two
    // samples, so reading index 2k + 1 takes each bit once.
    const size_t count = 3 * 32767;
    const std::vector<double> x = RenderStereo(*chip, unsigned(2 * count + 1)).left;
    std::vector<uint8_t> bits(count);
    for (size_t k = 0; k < count; ++k) bits[k] = x[2 * k + 1] > 0 ? 1 : 0;
    EXPECT_EQ(SequencePeriod(bits, 40000), white ? 32767u : 15u);
  }
}

TEST_F(T6W28, OutputIsPositiveAndSaturates) {
  auto chip = Make();
  for (int c = 0; c < 3; ++c) {
    Tone(*chip, kLeftSet, c, 1000);
    Att(*chip, kLeftSet, c, 0);
    Att(*chip, kRightSet, c, 0);
  }
  Noise(*chip, kRightSet, 4);
  Att(*chip, kLeftSet, 3, 0);
  Att(*chip, kRightSet, 3, 0);
  const Stereo x = RenderStereo(*chip, 1000);
  double lo = 0, hi = 0;
  for (double s : x.left) lo = std::min(lo, s), hi = std::max(hi, s);
  // lo starts at 0, so this fails only if a sample is negative.
  EXPECT_EQ(lo, 0);
  // Three tones and noise at full level add up to 43688, which must be clamped.
  EXPECT_EQ(hi, 32767);
  // Here the noise bit is still low: the tones alone give 32766, one below the limit.
  EXPECT_EQ(x.left[8], 3 * 10922);
}

TEST_F(T6W28, MuteSilencesBothSides) {
  auto chip = Make();
  Tone(*chip, kLeftSet, 0, 1000);
  Tone(*chip, kLeftSet, 1, 1000);
  for (int side : {0, 1}) {
    Att(*chip, side, 0, 0);
    Att(*chip, side, 1, 4);
  }
  chip->SetMuteMask(0x1);
  const Stereo x = RenderStereo(*chip, 16);
  // Tone 0 would add 10922 if its mute bit missed a side.
  EXPECT_EQ(x.left[8], kLevels[4]);
  EXPECT_EQ(x.right[8], kLevels[4]);
  EXPECT_EQ(chip->GetMuteMask(), 0x1u);
}

TEST_F(T6W28, RegisterImageIsBigEndianPerSet) {
  auto chip = Make();
  uint8_t img[32];
  ASSERT_EQ(chip->DumpRegisters(img, 32, 0), 32);
  for (int s = 0; s < 2; ++s)
    for (int r = 0; r < 8; ++r) {
      // Two bytes per register, eight registers per set, set 0 first. Even registers hold periods
      // or noise control and reset to 0; odd ones hold attenuations and reset to 15.
      EXPECT_EQ(img[2 * (8 * s + r)], 0);
      EXPECT_EQ(img[2 * (8 * s + r) + 1], (r & 1) ? 15 : 0) << s << " " << r;
    }
  Tone(*chip, kLeftSet, 1, 0x2A7);
  Att(*chip, kRightSet, 3, 6);
  ASSERT_EQ(chip->DumpRegisters(img, 32, 0), 32);
  EXPECT_EQ(img[2 * (8 + 2)], 0x02);
  EXPECT_EQ(img[2 * (8 + 2) + 1], 0xA7);
  EXPECT_EQ(img[2 * 7 + 1], 6);
  // The last argument is a byte offset, and the count returned is what remains of the 32 bytes.
  EXPECT_EQ(chip->DumpRegisters(img, 32, 31), 1);
  EXPECT_EQ(img[0], 15);
  EXPECT_EQ(chip->DumpRegisters(img, 32, 32), 0);
}

TEST_F(T6W28, ChannelViewPansFromTheTwoAttenuations) {
  auto chip = Make(kNtscClock);
  EXPECT_STREQ(chip->GetChannelInfo(0)->name, "T6W28 #0");
  EXPECT_STREQ(chip->GetChannelInfo(2)->name, "T6W28 #2");
  EXPECT_STREQ(chip->GetChannelInfo(3)->name, "T6W28 NOISE");
  EXPECT_EQ(chip->GetChannelInfo(4), nullptr);

  struct Case {
    int right_att, left_att;
    // 10 is the centre and lower is further left. A lone attenuation of 0 goes to the end of its
    // side: 4/0 gives 1, while the wider gap 7/2 gives 4.
    int pan;
  } cases[] = {{5, 5, 10}, {4, 0, 1}, {0, 7, 19}, {7, 2, 4}, {2, 7, 16}, {15, 1, 1}, {3, 2, 9}};
  for (const Case& c : cases) {
    auto view = Make(kNtscClock);
    Att(*view, kRightSet, 1, c.right_att);
    Att(*view, kLeftSet, 1, c.left_att);
    const ssChannelInfo* info = view->GetChannelInfo(1);
    EXPECT_EQ(info->pan, c.pan) << c.right_att << "/" << c.left_att;
    EXPECT_EQ(info->levels[0], 120 - 8 * c.left_att);
    EXPECT_EQ(info->levels[1], 120 - 8 * c.right_att);
  }

  ssChannelInfo* t1 = chip->GetChannelInfo(0);
  // Period 127 would read as note 69 if set 0 were shown.
  Tone(*chip, kRightSet, 0, 127);
  EXPECT_EQ(t1->note, 57);  // only set 1 shows its pitch
  Tone(*chip, kLeftSet, 0, 254);
  EXPECT_EQ(t1->note, 57);
  Tone(*chip, kLeftSet, 0, 127);
  EXPECT_EQ(t1->note, 69);
  Att(*chip, kLeftSet, 0, 0);
  EXPECT_EQ(t1->status, 255);
  // A value no earlier write produced, so the 0 below must come from the attenuation write.
  t1->status = 0x7F;
  Att(*chip, kLeftSet, 0, 15);
  EXPECT_EQ(t1->status, 0);
}

}  // namespace

// ssAMDSSG: tone pitch and the stopped counter, the PSG C strobes, envelope
// shapes and level, pans, mute toggling and the noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/chips/amd98.h"
#include "tests/sound/chips/pcm_render.h"
#include "tests/sound/chips/signal.h"

namespace {

constexpr uint32_t kClock = 3993600;

// Gives each test a fresh chip, three PSGs with three tones each, initialised after the shared
// output rate is set.
class Amd98 : public ::testing::Test {
 protected:
  void SetUp() override {
    pcmtest::UseOutputRate();
    chip.Init(kClock, pcmtest::kRate);
  }
  // Tone c of PSG A at `period`, fixed volume `volume`, tone only.
  void Tone(int c, int period, uint8_t volume) {
    // The period is split over two registers, low byte first. Register 7 is active low: for tone 1
    // it gets 0xFD, which opens that tone and shuts the other two and all noise, so a second call
    // for another tone silences the first.
    chip.WriteA(uint32_t(2 * c), uint8_t(period));
    chip.WriteA(uint32_t(2 * c + 1), uint8_t(period >> 8));
    chip.WriteA(7, uint8_t(0xFF & ~(1 << c)));
    chip.WriteA(uint32_t(8 + c), volume);
  }
  // Renders one frame at a time because the level can only be read between renders; a longer block
  // would show just its last level.
  std::vector<int32_t> RenderEnvelopeLevels(int frames) {
    std::vector<int32_t> levels;
    for (int i = 0; i < frames; ++i) {
      pcmtest::RenderStereo<int32_t>(chip, 1);
      levels.push_back(chip.GetPsg(0).env_level);
    }
    return levels;
  }
  ssAMDSSG chip;
};

TEST_F(Amd98, TonePitchAndStoppedCounter) {
  Tone(1, 100, 15);
  EXPECT_EQ(chip.GetChannelInfo(1)->status, 255);
  const auto f = pcmtest::RenderStereo<int32_t>(chip, 65536);
  const std::vector<double> l(f.left.begin(), f.left.end()), r(f.right.begin(), f.right.end());
  // 3993600 / (16 x 100) is 2496 Hz. Over 65536 frames a spectrum line is about 0.67 Hz wide, so
  // the tolerance of 1 Hz is little more than one line.
  EXPECT_NEAR(sigtest::PeakFrequency(l, pcmtest::kRate, 65536, 20), kClock / (16.0 * 100), 1.0);
  EXPECT_NEAR(sigtest::PeakFrequency(r, pcmtest::kRate, 65536, 20), kClock / (16.0 * 100), 1.0);
  EXPECT_EQ(*std::max_element(f.left.begin(), f.left.end()), 8 * 384);

  // Period 9 would be about 27.7 kHz, above half the output rate. The counter is stopped, with
  // frequency 0, and the output holds one value.
  Tone(1, 9, 15);
  EXPECT_EQ(chip.GetPsg(0).tone[1].frequency, 0);
  const auto g = pcmtest::RenderStereo<int32_t>(chip, 1000);
  EXPECT_EQ(std::count(g.left.begin(), g.left.end(), g.left[0]), 1000);  // no toggling
}

TEST_F(Amd98, PsgCIsReachedThroughStrobes) {
  chip.WriteA(15, 8);  // PSG C register 8
  // PSG C has no write call of its own: port A of PSG A carries the value and port B the strobes.
  // Bit 1 set marks the value as an address, bit 1 clear as data.
  for (uint8_t d : {0x42, 0x43, 0x42}) chip.WriteB(15, d);
  EXPECT_EQ(chip.GetPsgCAddress(), 8);
  chip.WriteA(15, 0x0C);
  chip.WriteB(15, 0x41);
  // Data is taken when bit 0 falls, not while it is high, so the register is still 0 after 0x41
  // and changes with 0x40.
  EXPECT_EQ(chip.GetPsg(2).regs[8], 0);
  chip.WriteB(15, 0x40);
  EXPECT_EQ(chip.GetPsg(2).regs[8], 0x0C);
  EXPECT_EQ(chip.ReadB(15), 0x40);
  EXPECT_EQ(chip.ReadA(16), 255);
  uint8_t dump[48];
  ASSERT_EQ(chip.DumpRegisters(dump, 48, 0), 48);
  EXPECT_EQ(dump[32 + 8], 0x0C);
  EXPECT_EQ(dump[7], 0xBF);
}

TEST_F(Amd98, EnvelopeShapes) {
  chip.WriteA(11, 1);
  chip.WriteA(12, 0);  // one frame a step
  chip.WriteA(13, 14);
  // Each frame ends with a step: after frame i the envelope is at step i + 1.
  const auto tri = RenderEnvelopeLevels(96);
  // The triangle takes 32 steps and holds each end for two: frame 14 and frame 15 both read 15,
  // frames 30 and 31 both read 0.
  for (int i = 0; i < 96; ++i) {
    const int n = (i + 1) % 32;
    ASSERT_EQ(tri[size_t(i)], n < 16 ? n : 31 - n) << i;  // up, down, up ...
  }
  // Writing the shape register restarts the envelope, so this fall begins at 15 wherever the
  // triangle stopped. After reaching 0 in frame 14 it jumps to 15 and holds, and a negative step
  // marks that it has finished.
  chip.WriteA(13, 11);
  const auto fall = RenderEnvelopeLevels(64);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(fall[size_t(i)], 14 - i);
  for (size_t i = 15; i < fall.size(); ++i) EXPECT_EQ(fall[i], 15) << i;
  EXPECT_LT(chip.GetPsg(0).env_step, 0);
}

TEST_F(Amd98, EnvelopeLevel15IsAsLoudAsVolume15) {
  Tone(0, 200, 15);
  const auto fixed = pcmtest::RenderStereo<int32_t>(chip, 4000);
  // Bit 4 of the volume register hands the level to the envelope. The shape is written last, and
  // 100 frames are far more than the 16 steps of the rise, so the measured block has only the held
  // level.
  chip.WriteA(8, 0x10);
  chip.WriteA(11, 1);
  chip.WriteA(12, 0);
  chip.WriteA(13, 13);  // rise, then hold at 15
  pcmtest::RenderStereo<int32_t>(chip, 100);
  EXPECT_EQ(chip.GetPsg(0).env_volume, 384);
  const auto env = pcmtest::RenderStereo<int32_t>(chip, 4000);
  EXPECT_EQ(*std::max_element(env.right.begin(), env.right.end()),
            *std::max_element(fixed.right.begin(), fixed.right.end()));
  EXPECT_EQ(*std::min_element(env.right.begin(), env.right.end()), -8 * 384);
}

TEST_F(Amd98, TonesArePannedRightCentreLeft) {
  const struct {
    int tone;
    uint8_t pan;
    bool left, right;
  } cases[] = {{0, 19, false, true}, {1, 10, true, true}, {2, 1, true, false}};
  for (const auto& c : cases) {
    // A new Init clears the registers, so each case hears its own tone alone.
    chip.Init(kClock, pcmtest::kRate);
    Tone(c.tone, 150, 12);
    EXPECT_EQ(chip.GetChannelInfo(c.tone)->pan, c.pan);
    EXPECT_EQ(chip.GetChannelInfo(3 + c.tone)->pan, c.pan);
    const auto f = pcmtest::RenderStereo<int32_t>(chip, 500);
    EXPECT_EQ(!pcmtest::AllZero(f.left), c.left) << c.tone;
    EXPECT_EQ(!pcmtest::AllZero(f.right), c.right) << c.tone;
  }
  EXPECT_STREQ(chip.GetChannelInfo(4)->name, "AY-3-8910 #1");
  EXPECT_EQ(chip.GetChannelInfo(9), nullptr);
}

TEST_F(Amd98, MuteMaskTogglesOnlyChangedChannels) {
  chip.SetMuteMask(0x1);
  EXPECT_TRUE(chip.GetPsg(0).tone[0].mask & ssAMDSSG::kMuted);
  // Bit 0 is set in both masks and must stay muted: flipping every set bit instead of every
  // changed one would open tone 0 again.
  chip.SetMuteMask(0x3);
  EXPECT_TRUE(chip.GetPsg(0).tone[0].mask & ssAMDSSG::kMuted);
  EXPECT_TRUE(chip.GetPsg(0).tone[1].mask & ssAMDSSG::kMuted);
  // Channels count three to a PSG, so bit 8 is tone 2 of PSG C. The mute flag shares its field
  // with the pan flags, and the left-only flag of that tone must survive.
  chip.SetMuteMask(0x102);
  EXPECT_FALSE(chip.GetPsg(0).tone[0].mask & ssAMDSSG::kMuted);
  EXPECT_TRUE(chip.GetPsg(2).tone[2].mask & ssAMDSSG::kMuted);
  EXPECT_EQ(chip.GetPsg(2).tone[2].mask & ~ssAMDSSG::kMuted, ssAMDSSG::kNoRight);
  EXPECT_EQ(chip.GetMuteMask(), 0x102u);
  Tone(1, 100, 15);
  EXPECT_TRUE(pcmtest::AllZero(pcmtest::RenderStereo<int32_t>(chip, 500).left));
}

TEST_F(Amd98, NoiseComesFromTheChipsOwnGenerator) {
  chip.WriteA(6, 4);
  chip.WriteA(7, 0xF7);  // noise on channel A only
  chip.WriteA(8, 15);
  // The C library's generator is seeded alike before both renders, so noise drawn from it would
  // tend to repeat. The right side is compared because channel A is panned there.
  std::srand(1);
  const auto a = pcmtest::RenderStereo<int32_t>(chip, 2000);
  std::srand(1);
  const auto b = pcmtest::RenderStereo<int32_t>(chip, 2000);
  EXPECT_GT(sigtest::AcRms(std::vector<double>(a.right.begin(), a.right.end())), 100);
  EXPECT_NE(a.right, b.right);  // the generator runs on, whatever the C library's does
}

}  // namespace

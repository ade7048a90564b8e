// ssSAA1099: the all-channels enable, channel pitch, envelope clocking and
// patterns, noise mixed with the square wave, 3-bit envelopes.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sound/chips/chip_levels.h"
#include "sound/chips/saa1099.h"
#include "tests/sound/chips/pcm_render.h"
#include "tests/sound/chips/signal.h"

namespace {

// Programs the chip through address and data writes and checks the channel view, the envelope
// state and the rendered samples. A register write is an address write followed by a data write,
// and the envelope tests rely on the first half alone, because writing address 0x18 or 0x19 also
// clocks an external envelope. A new chip is made for each test or pitch case, so no register
// carries over.
constexpr uint32_t kClock = 8000000;  // 2 x clock / 512 = 31,250

// The address write in here can itself step an envelope that is already enabled with the external
// clock, so the envelope tests use it only for the setup.
void Reg(ssSAA1099& chip, uint8_t r, uint8_t v) {
  chip.WriteAddress(r);
  chip.WriteData(v);
}

TEST(Saa1099, AllChannelsEnableClearIsSilent) {
  pcmtest::UseOutputRate();
  ssSAA1099 chip;
  ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate));
  Reg(chip, 0x00, 0xFF);
  Reg(chip, 0x14, 0x01);
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 255);
  Reg(chip, 0x1C, 0x00);
  // Clearing the enable takes away the low seven status bits and leaves bit 7 set.
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 0x80);
  EXPECT_TRUE(pcmtest::AllZero(pcmtest::RenderStereo<int32_t>(chip, 1000).left));
  EXPECT_EQ(chip.GetChannelInfo(6), nullptr);
}

TEST(Saa1099, ChannelPitchFollowsOctaveAndFrequency) {
  pcmtest::UseOutputRate();
  const struct {
    int channel;
    uint8_t octave, frequency;
  } cases[] = {{0, 3, 0}, {1, 4, 200}, {5, 2, 255}};
  for (const auto& c : cases) {
    ssSAA1099 chip;
    ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate));
    Reg(chip, uint8_t(c.channel), 0x88);
    Reg(chip, uint8_t(0x08 + c.channel), c.frequency);
    // Two channels share an octave register, the even one in the low nibble and the odd one in the
    // high. Channel 1 with octave 4 writes 0x40 to register 0x10.
    Reg(chip, uint8_t(0x10 + c.channel / 2), uint8_t((c.channel & 1) ? c.octave << 4 : c.octave));
    Reg(chip, 0x14, uint8_t(1 << c.channel));
    Reg(chip, 0x1C, 0x01);
    const auto f = pcmtest::RenderStereo<int32_t>(chip, 65536);
    const std::vector<double> x(f.left.begin(), f.left.end());
    // For octave 4 and frequency 200 this is 250000 / 311, about 803.9 Hz. The note below is
    // expected from twice that figure, since 31250 is twice 8000000 / 512.
    const double hz = double((kClock / 512) << c.octave) / (511 - c.frequency);
    EXPECT_NEAR(sigtest::PeakFrequency(x, pcmtest::kRate, 65536, 20), hz, 0.5) << c.channel;
    EXPECT_EQ(chip.GetChannelInfo(c.channel)->note, note_from_frequency(double(31250 << c.octave) / (511 - c.frequency)));
  }
}

TEST(Saa1099, ExternalEnvelopeStepsOnAddressWritesAndRepeatsFromStep32) {
  pcmtest::UseOutputRate();
  ssSAA1099 chip;
  ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate));
  Reg(chip, 0x18, 0x80 | 0x20 | (3 << 1));  // enabled, external clock, repeated decay
  // The address write inside Reg came before the envelope was enabled, so it did not count as a
  // step.
  EXPECT_EQ(chip.GetEnvelope(0).step, 0);
  chip.WriteAddress(0x18);
  EXPECT_EQ(chip.GetEnvelope(0).step, 1);
  EXPECT_EQ(chip.GetChannel(0).envelope[0], 14);
  EXPECT_EQ(chip.GetChannel(2).envelope[1], 14);
  EXPECT_EQ(chip.GetChannel(3).envelope[0], ssSAA1099::kNoEnvelope);  // the other group
  // Address 0x19 clocks this envelope too: 62 writes take it from step 1 to 63. The level falls
  // from 15 to 0 within 16 steps, so step 63 gives 0.
  for (int k = 1; k < 63; ++k) chip.WriteAddress(0x19);
  EXPECT_EQ(chip.GetEnvelope(0).step, 63);
  EXPECT_EQ(chip.GetChannel(0).envelope[0], 0);
  chip.WriteAddress(0x18);
  // After step 63 the count returns to 32 and not to 0, and the decay starts again at 15.
  EXPECT_EQ(chip.GetEnvelope(0).step, 32);
  EXPECT_EQ(chip.GetChannel(0).envelope[0], 15);
}

TEST(Saa1099, ThreeBitEnvelopeLevelsAreEvenAndReverseMirrorsTheRight) {
  pcmtest::UseOutputRate();
  ssSAA1099 chip;
  ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate));
  Reg(chip, 0x19, 0x80 | 0x20 | 0x10 | (7 << 1) | 1);  // 3-bit, repeated attack, right reversed
  std::set<int> left;
  for (int k = 0; k < 64; ++k) {
    chip.WriteAddress(0x19);
    const auto& ch = chip.GetChannel(4);
    left.insert(ch.envelope[0]);
    ASSERT_EQ(ch.envelope[0] % 2, 0);
    // The mirrored level also loses its lowest bit: a left level of 6 gives 9, which becomes 8 on
    // the right.
    ASSERT_EQ(ch.envelope[1], 0xE & (15 - ch.envelope[0]));
  }
  EXPECT_EQ(left, (std::set<int>{0, 2, 4, 6, 8, 10, 12, 14}));
}

TEST(Saa1099, NoiseAndSquareBothHighAddHalf) {
  pcmtest::UseOutputRate();
  ssSAA1099 chip;
  ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate));
  Reg(chip, 0x00, 0x0F);  // left only, full
  Reg(chip, 0x08, 0x80);
  Reg(chip, 0x14, 0x01);
  Reg(chip, 0x15, 0x01);
  Reg(chip, 0x16, 0x02);
  Reg(chip, 0x1C, 0x01);
  const auto f = pcmtest::RenderStereo<int32_t>(chip, 20000);
  // Integer division makes these 5119 and 2559. The set comparison below fails on one stray level
  // as well as on a missing one.
  const int full = 30719 / 6, half = 30719 / 2 / 6;
  std::set<int32_t> values(f.left.begin(), f.left.end());
  EXPECT_EQ(values, (std::set<int32_t>{0, full, half}));
  EXPECT_TRUE(pcmtest::AllZero(f.right));
}

}  // namespace

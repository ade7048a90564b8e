// Engine-level checks of the fmsyn and emu PSG engines; behaviour shared by
// all three AY engines is checked through the chip class in ay8910_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "sound/chips/psg_emu.h"
#include "sound/chips/psg_fmsyn.h"

namespace {

TEST(FmsynPsg, LevelCurvesAtUnityGain) {
  ssFmsynPsg ay(false), ym(true);
  EXPECT_EQ(ay.GetLevel(31), 5461);
  EXPECT_EQ(ym.GetLevel(31), 5461);
  EXPECT_EQ(ay.GetLevel(0), 0);
  EXPECT_EQ(ym.GetLevel(1), 0);
  // The AY-3-8910 curve has 16 distinct steps: volumes 2v and 2v + 1 match.
  for (int v = 1; v < 16; ++v) EXPECT_EQ(ay.GetLevel(2 * v), ay.GetLevel(2 * v + 1)) << v;
  EXPECT_NE(ym.GetLevel(30), ym.GetLevel(31));
}

TEST(FmsynPsg, SilentChipAddsNothing) {
  ssFmsynPsg psg(false);
  psg.SetClock(1000000, 44100);
  psg.Write(7, 0x3F);
  std::vector<int32_t> buf(64, 77);
  psg.Mix(buf.data(), 32);
  for (int32_t v : buf) EXPECT_EQ(v, 77);
}

TEST(FmsynPsg, ChannelWithToneAndNoiseOffAddsMinusItsLevel) {
  ssFmsynPsg psg(false);
  psg.SetClock(1000000, 44100);
  psg.Write(7, 0x3F);
  psg.Write(8, 15);  // level table[31] = 5461
  psg.Write(9, 8);   // level table[17] = trunc(43 x 5461.33 / 255) = 920
  std::vector<int32_t> buf(2 * 16, 0);
  psg.Mix(buf.data(), 16);
  for (int32_t v : buf) ASSERT_EQ(v, -(5461 + 920));
  psg.SetChannelMask(1);  // a muted channel adds nothing
  std::fill(buf.begin(), buf.end(), 0);
  psg.Mix(buf.data(), 16);
  for (int32_t v : buf) ASSERT_EQ(v, -920);
}

// While no channel listens to the envelope it is moved on in one step per
// mix, so a channel that switches to it later joins it where it has got to.
TEST(FmsynPsg, EnvelopeMovesOnWhileNoChannelListens) {
  auto first_frame_after_switch = [](int idle_frames) {
    ssFmsynPsg psg(false);
    psg.SetClock(1000000, 44100);
    psg.Write(7, 0x3F);
    psg.Write(11, 1);  // a ramp every 256 chip clocks
    psg.Write(13, 13);  // up, then hold the top
    std::vector<int32_t> buf(2 * 64, 0);
    psg.Write(9, 1);  // something to mix: tone path
    psg.Mix(buf.data(), idle_frames);
    psg.Write(9, 0);
    psg.Write(8, 0x10);
    std::fill(buf.begin(), buf.end(), 0);
    psg.Mix(buf.data(), 1);
    return buf[0];
  };
  EXPECT_EQ(first_frame_after_switch(64), -5461);  // at the top already
  EXPECT_GT(first_frame_after_switch(0), -100);    // still at the bottom of the ramp
}

TEST(FmsynPsg, TonesAboveTheStepLimitCountAsToneOff) {
  // Half clock 1 MHz at 44.1 kHz: tone base 95,108,934; periods 1-5 step
  // beyond 2^24 and play as tone off (a constant level), period 6 plays.
  ssFmsynPsg psg(false);
  psg.SetClock(1000000, 44100);
  psg.Write(7, 0x3E);
  psg.Write(8, 15);
  auto ac = [&psg](int period) {
    psg.Write(0, period);
    std::vector<int32_t> buf(2 * 256, 0);
    psg.Mix(buf.data(), 256);
    int32_t lo = buf[0], hi = buf[0];
    for (size_t i = 0; i < buf.size(); i += 2) lo = std::min(lo, buf[i]), hi = std::max(hi, buf[i]);
    return hi - lo;
  };
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(ac(p), 0) << p;
  EXPECT_GT(ac(6), 5000);
}

TEST(EmuPsg, GainFollowsHalfDecibels) {
  emupsg* psg = emupsg_new(2 * 1789772, 44100);
  ASSERT_NE(psg, nullptr);
  EXPECT_EQ(psg->gain, 1398101);
  emupsg_set_volume(psg, 12);
  EXPECT_EQ(psg->gain, 2789578);
  emupsg_delete(psg);
  EXPECT_EQ(emupsg_set_mask(nullptr, 1), 0u);
}

TEST(EmuPsg, DisabledSourcesPlayTheVolumeAsDCAndMutingFreezes) {
  emupsg* psg = emupsg_new(2 * 1789772, 44100);
  emupsg_set_quality(psg, 1);
  emupsg_reset(psg);
  emupsg_write_reg(psg, 7, 0x3F);
  emupsg_write_reg(psg, 8, 15);
  emupsg_write_reg(psg, 9, 15);
  emupsg_write_reg(psg, 10, 15);
  int32_t v = 0;
  for (int i = 0; i < 100; ++i) v = emupsg_calc(psg);
  EXPECT_EQ(psg->channel_output[0], 254);  // converged on the table level
  EXPECT_EQ(v, 32639);                     // three channels settled at 254
  emupsg_write_reg(psg, 8, 0);
  emupsg_set_mask(psg, 1);
  for (int i = 0; i < 100; ++i) emupsg_calc(psg);
  EXPECT_EQ(psg->channel_output[0], 254);  // a muted channel keeps its last value
  emupsg_delete(psg);
}

TEST(EmuPsg, PeriodZeroOrOneHoldsTheEdgeHigh) {
  emupsg* psg = emupsg_new(2 * 1789772, 44100);
  emupsg_set_quality(psg, 1);
  emupsg_reset(psg);
  emupsg_write_reg(psg, 7, 0x3E);
  emupsg_write_reg(psg, 8, 15);
  for (int p : {0, 1}) {
    emupsg_write_reg(psg, 0, p);
    for (int i = 0; i < 200; ++i) emupsg_calc(psg);
    EXPECT_EQ(psg->edge[0], 1u) << p;
    EXPECT_EQ(psg->channel_output[0], 254) << p;
  }
  emupsg_delete(psg);
}

// A block of samples is exactly the samples one call at a time would give,
// through random register writes, mute masks and block lengths (tones with
// periods 0 and 1, noise periods 0, running and paused envelopes, envelope
// periods 0 and 1 that step every tick), at the usual clock and rate, for a
// fast chip at a low rate (over 16 ticks a sample) and at a rate above the
// tick rate (samples without a tick).
TEST(EmuPsg, BlockRenderMatchesOneSampleAtATime) {
  std::mt19937 rng(2024);
  struct Rates {
    uint32_t clock, rate;
    int mode;
  } const rates[] = {{2 * 1789772, 44100, 0}, {2 * 1789772, 44100, 1}, {2 * 8000000, 11025, 1}, {2 * 1000000, 192000, 0}};
  for (const Rates& r : rates) {
    const int mode = r.mode;
    emupsg* one = emupsg_new(r.clock, r.rate);
    emupsg* block = emupsg_new(r.clock, r.rate);
    for (emupsg* p : {one, block}) {
      emupsg_set_volume_mode(p, mode);
      emupsg_set_quality(p, 1);
      emupsg_reset(p);
    }
    std::vector<int32_t> a, b;
    for (int round = 0; round < 400; ++round) {
      const int writes = int(rng() % 4);
      for (int w = 0; w < writes; ++w) {
        const uint32_t reg = rng() % 14;
        uint32_t data = rng() & 0xFF;
        if (reg == 1 || reg == 3 || reg == 5) data &= rng() % 2 ? 0x00 : 0x0F;
        if (reg == 12) data &= 0x03;
        emupsg_write_reg(one, reg, data);
        emupsg_write_reg(block, reg, data);
      }
      if (rng() % 10 == 0) {
        const uint32_t shortest[][2] = {{12, 0}, {11, static_cast<uint32_t>(rng() % 2)}};
        for (const auto& w : shortest) emupsg_write_reg(one, w[0], w[1]), emupsg_write_reg(block, w[0], w[1]);
      }
      if (rng() % 8 == 0) {
        const uint32_t mask = rng() & 7;
        emupsg_set_mask(one, mask);
        emupsg_set_mask(block, mask);
      }
      const uint32_t n = 1 + rng() % 300;
      a.resize(n);
      b.resize(n);
      for (uint32_t i = 0; i < n; ++i) a[i] = emupsg_calc(one);
      emupsg_calc_block(block, b.data(), n);
      ASSERT_EQ(a, b) << "clock " << r.clock << " rate " << r.rate << " mode " << mode << " round " << round;
    }
    emupsg_delete(one);
    emupsg_delete(block);
  }
}

// A channel with both its tone and its noise enabled hears the noise only
// while the tone is high; the block render must give every sample of the
// one-at-a-time render over long blocks, with a second channel on the noise
// or the envelope.
TEST(EmuPsg, NoiseGatedByAToneMatchesOneSampleAtATime) {
  struct Case {
    uint32_t tone_period, noise_period, mixer;
    bool envelope_on_b;
  } cases[] = {
      {253, 7, 0x36, false},   // A: tone and noise; B, C off
      {1000, 1, 0x36, false},  // a long tone over a fast noise
      {40, 31, 0x36, true},    // a short tone, a slow noise, B on the envelope
      {253, 7, 0x34, false},   // B hears the noise all the time (its tone off)
  };
  for (const Case& c : cases) {
    emupsg* one = emupsg_new(2 * 1789772, 44100);
    emupsg* block = emupsg_new(2 * 1789772, 44100);
    for (emupsg* p : {one, block}) {
      emupsg_set_quality(p, 1);
      emupsg_reset(p);
      const uint32_t regs[][2] = {{0, c.tone_period & 0xFF}, {1, c.tone_period >> 8},
                                  {2, 190},  {6, c.noise_period}, {7, c.mixer},
                                  {8, 15},   {9, c.envelope_on_b ? 0x10u : 12u},
                                  {11, 200}, {13, 14}};
      for (const auto& r : regs) emupsg_write_reg(p, r[0], r[1]);
    }
    std::vector<int32_t> a(4410), b(4410);
    for (int round = 0; round < 5; ++round) {
      for (int32_t& v : a) v = emupsg_calc(one);
      emupsg_calc_block(block, b.data(), uint32_t(b.size()));
      ASSERT_EQ(a, b) << "tone " << c.tone_period << " noise " << c.noise_period << " round " << round;
    }
    emupsg_delete(one);
    emupsg_delete(block);
  }
}

}  // namespace

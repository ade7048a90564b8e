// The HuC6280 PSG against the register behaviour of the chip: period pairs,
// channel select, waveform and DDA writes, the noise and LFO rates, the
// attenuation table and the channel view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/pce_psg.h"
#include "tests/sound/chips/signal.h"

namespace {

constexpr int kRate = 44100;
constexpr uint32_t kClock = 3579545;

struct PcePsgTest : ::testing::Test {
  ssPCEPSG psg;

  void SetUp() override {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
    psg.Init(kClock, kRate);
  }
  void Select(int c) { psg.Write(0, uint8_t(c)); }
  void Period(int c, int period) {
    Select(c);
    psg.Write(2, uint8_t(period));
    psg.Write(3, uint8_t(period >> 8));
  }
  // Full main and channel balance, channel on at the given volume.
  void Key(int c, int volume = 31) {
    psg.Write(1, 0xFF);
    Select(c);
    psg.Write(5, 0xFF);
    psg.Write(4, uint8_t(0x80 | volume));
  }
  // 16 steps at +15, 16 at -16 (written while the channel is off).
  void SquareWave(int c) {
    Select(c);
    psg.Write(4, 0);
    for (int i = 0; i < 32; ++i) psg.Write(6, i < 16 ? 0x1F : 0x00);
  }
  std::vector<int32_t> Render(unsigned frames) {
    std::vector<int32_t> buf(2 * size_t(frames), 0x5A5A5A5A);
    void* outs[1] = {buf.data()};
    psg.Render(outs, frames, 1);
    return buf;
  }
};

TEST_F(PcePsgTest, VolumeTableFallsBy0_65DbPerStep) {
  const int expected[] = {32768, 28213, 24291, 20915, 18007};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(psg.GetVolumeTable(k), expected[k]) << k;
  EXPECT_EQ(psg.GetVolumeTable(91), 0);
  EXPECT_EQ(psg.GetStep(), int(double(kClock) * 131072.0 / kRate));
}

// A pair of 0 is the longest period, 1 stops the phase, others divide.
TEST_F(PcePsgTest, PeriodPairsSetThePhaseRate) {
  struct Case {
    int pair;
    int period;
  } cases[] = {{0, 4096}, {1, 0}, {2, 2}, {254, 254}, {0xFFF, 0xFFF}};
  for (const Case& k : cases) {
    psg.Init(kClock, kRate);
    Period(0, k.pair);
    Key(0);
    EXPECT_EQ(psg.GetPeriod(0), k.period) << k.pair;
    const uint32_t before = psg.GetPhase(0);
    Render(100);
    const uint32_t inc = k.period ? uint32_t(psg.GetStep() / k.period) : 0;
    EXPECT_EQ(psg.GetPhase(0) - before, 100 * inc) << k.pair;
  }
}

TEST_F(PcePsgTest, SquareWaveSoundsAtClockOver32Periods) {
  SquareWave(0);
  Period(0, 254);
  Key(0);
  const std::vector<int32_t> buf = Render(65536);
  std::vector<double> left(65536);
  for (size_t i = 0; i < left.size(); ++i) left[i] = buf[2 * i];
  const double hz = kClock / (32.0 * 254);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(left, kRate, 65536, 50.0), hz), 0.0, 5.0);
  // Steps +15 and -16 at full level: 15 x 32768 / 64 and -16 x 32768 / 64.
  EXPECT_EQ(*std::max_element(buf.begin(), buf.end()), 7680);
  EXPECT_EQ(*std::min_element(buf.begin(), buf.end()), -8192);
}

// Select values 6 and 7 address channels 5 and 6.
TEST_F(PcePsgTest, SelectValuesWrapToTheLastTwoChannels) {
  struct Case {
    int select;
    int channel;
  } cases[] = {{0, 0}, {5, 5}, {6, 4}, {7, 5}, {0x0B, 3}};
  for (const Case& k : cases) {
    psg.Write(0, uint8_t(k.select));
    EXPECT_EQ(psg.GetSelected(), k.channel) << k.select;
    psg.Write(2, 0x40 + uint8_t(k.select));
    psg.Write(3, 0);
    EXPECT_EQ(psg.GetPeriod(k.channel), 0x40 + k.select);
    uint8_t image[288] = {};
    ASSERT_EQ(psg.DumpRegisters(image, 288, 0), 288);
    EXPECT_EQ(image[16 * k.channel + 2], 0x40 + k.select);
    EXPECT_EQ(image[0], k.select);
  }
}

// A channel whose waveform was never written holds 16 in every step.
TEST_F(PcePsgTest, UnwrittenWaveformIsConstantSixteen) {
  for (int volume : {31, 26, 1}) {
    psg.Init(kClock, kRate);
    Period(2, 100);
    Key(2, volume);
    const int t = psg.GetVolumeTable(31 - volume);
    const std::vector<int32_t> buf = Render(64);
    for (int32_t v : buf) ASSERT_EQ(v, 16 * t / 64) << volume;
  }
}

TEST_F(PcePsgTest, BalanceAttenuatesEachSideByTwoTableSteps) {
  Period(0, 100);
  psg.Write(1, 0xFF);
  Select(0);
  psg.Write(5, 0xF8);  // right 8: 2 x 7 steps down
  psg.Write(4, 0x9F);
  const std::vector<int32_t> buf = Render(4);
  EXPECT_EQ(buf[0], 16 * psg.GetVolumeTable(0) / 64);
  EXPECT_EQ(buf[1], 16 * psg.GetVolumeTable(14) / 64);
  psg.Write(1, 0x0F);  // main left 0: 30 steps more on the left
  EXPECT_EQ(Render(1)[0], 16 * psg.GetVolumeTable(30) / 64);
}

TEST_F(PcePsgTest, DdaOutputsTheLastSampleWithoutMovingThePhase) {
  Period(1, 50);
  Key(1);
  psg.Write(4, 0xDF);  // on, DDA, full volume
  psg.Write(6, 0x1F);
  const uint32_t phase = psg.GetPhase(1);
  for (int32_t v : Render(16)) ASSERT_EQ(v, 15 * 32768 / 64);
  psg.Write(6, 0x00);
  for (int32_t v : Render(16)) ASSERT_EQ(v, -16 * 32768 / 64);
  EXPECT_EQ(psg.GetPhase(1), phase);
}

// Turning DDA on with the channel off restarts the waveform writes, and the
// first write clears the waveform to 16.
TEST_F(PcePsgTest, DdaOnWithChannelOffRestartsTheWaveform) {
  SquareWave(0);
  psg.Write(6, 0x00);  // index 0 -> 1
  psg.Write(4, 0x40);
  psg.Write(6, 0x1F);  // clears, then step 0 = 15
  uint8_t image[32];
  ASSERT_EQ(psg.DumpRegisters(image, 32, 96), 32);
  EXPECT_EQ(image[0], 0x1F);
  psg.Write(4, 0x9F);
  Period(0, 4096);
  // About 50 samples a step: step 0 is the new 15, step 1 is back at 16
  // (not the square's 15 or -16).
  const std::vector<int32_t> buf = Render(100);
  EXPECT_EQ(buf[0], 15 * 32768 / 64);
  EXPECT_EQ(buf[2 * 99], 16 * 32768 / 64);
}

// The noise phase moves step / frequency / 64 per sample; low bits 31 give
// frequency 0, which counts as step itself.
TEST_F(PcePsgTest, NoiseRateFollowsTheLowFiveBits) {
  const int step = psg.GetStep();
  struct Case {
    uint8_t reg;
    uint32_t inc;
  } cases[] = {{0x9F, uint32_t(step / 64)}, {0x80, uint32_t(step / 31 / 64)}, {0x8F, uint32_t(step / 16 / 64)}};
  for (const Case& k : cases) {
    for (int c : {4, 5}) {
      psg.Init(kClock, kRate);
      Key(c);
      Select(c);
      psg.Write(7, k.reg);
      const uint32_t before = psg.GetNoisePhase(c);
      const std::vector<int32_t> buf = Render(200);
      EXPECT_EQ(psg.GetNoisePhase(c) - before, 200 * k.inc) << int(k.reg) << " ch " << c;
      for (int32_t v : buf) ASSERT_TRUE(v == 20 * 32768 / 44 || v == 2 * 32768 / 44) << v;
    }
  }
  // Channels 1-4 have no noise generator.
  psg.Init(kClock, kRate);
  Key(0);
  Select(0);
  psg.Write(7, 0x9F);
  EXPECT_EQ(Render(1)[0], 16 * 32768 / 64);
}

// LFO control 0x81: channel 2 falls silent and frozen, and channel 1's
// period becomes period + channel 2's sample (depth 1).
TEST_F(PcePsgTest, LfoSilencesChannel2AndModulatesChannel1) {
  SquareWave(1);
  Period(1, 300);
  Key(1, 31);
  Period(0, 200);  // unwritten waveform: a constant 16
  Key(0, 31);
  psg.Write(8, 1);
  psg.Write(9, 0x81);
  const uint32_t ch2_phase = psg.GetPhase(1);
  const uint32_t ch1_phase = psg.GetPhase(0);
  const std::vector<int32_t> buf = Render(1000);
  for (int32_t v : buf) ASSERT_EQ(v, 16 * 32768 / 64);  // channel 1 alone
  EXPECT_EQ(psg.GetPhase(1), ch2_phase);
  // Channel 2's steps are +15 or -16, so channel 1 moves at step / 215 or
  // step / 184 per sample.
  const uint32_t moved = psg.GetPhase(0) - ch1_phase;
  EXPECT_GT(moved, 1000u * uint32_t(psg.GetStep() / 215));
  EXPECT_LT(moved, 1000u * uint32_t(psg.GetStep() / 184));

  // Depth 3 with an unwritten channel 2 (16 everywhere): period + 256.
  psg.Init(kClock, kRate);
  Period(0, 200);
  Key(0);
  Period(1, 300);
  Key(1);
  psg.Write(9, 0x83);
  const uint32_t start = psg.GetPhase(0);
  Render(100);
  EXPECT_EQ(psg.GetPhase(0) - start, 100u * uint32_t(psg.GetStep() / (200 + 16 * 16)));
}

TEST_F(PcePsgTest, MutedChannelKeepsTimeButAddsNothing) {
  Period(3, 100);
  Key(3);
  psg.SetMuteMask(1u << 3);
  const uint32_t before = psg.GetPhase(3);
  for (int32_t v : Render(50)) ASSERT_EQ(v, 0);
  EXPECT_EQ(psg.GetPhase(3) - before, 50u * uint32_t(psg.GetStep() / 100));
}

TEST_F(PcePsgTest, ChannelViewShowsPanLevelsAndNames) {
  struct Case {
    uint8_t balance;
    uint8_t pan;
  } cases[] = {{0xFF, 10}, {0x00, 10}, {0xF0, 1}, {0x0F, 19}, {0xF8, 2}, {0x8F, 18}, {0xF1, 1}};
  for (const Case& k : cases) {
    Select(0);
    psg.Write(5, k.balance);
    EXPECT_EQ(psg.GetChannelInfo(0)->pan.load(), k.pan) << int(k.balance);
  }
  Period(0, 100);
  Key(0);
  Select(0);
  psg.Write(5, 0xFD);  // right 4 steps down
  Render(1);
  const ssChannelInfo* info = psg.GetChannelInfo(0);
  EXPECT_EQ(info->levels[0].load(), 124);
  EXPECT_EQ(info->levels[1].load(), 108);
  EXPECT_EQ(info->status.load(), 255);
  EXPECT_EQ(info->decay.load(), 1);
  EXPECT_STREQ(info->name, "HuC6280 Ch1");
  EXPECT_STREQ(psg.GetChannelInfo(5)->name, "HuC6280 Ch6");
  EXPECT_EQ(psg.GetChannelInfo(6), nullptr);
  // Off: levels 0 and only the key-on event bit kept.
  psg.Write(4, 0x1F);
  Render(1);
  EXPECT_EQ(info->levels[0].load(), 0);
  EXPECT_EQ(info->status.load(), 0x80);
}

TEST_F(PcePsgTest, ReadMirrorAndInitKeepTheRegisters) {
  psg.Write(0, 3);
  psg.Write(8, 0x44);
  psg.Write(2, 0x21);
  psg.Write(10, 0x55);  // ignored
  EXPECT_EQ(psg.Read(8), 0x44);
  EXPECT_EQ(psg.Read(2), 0x21);
  EXPECT_EQ(psg.Read(10), 0xFF);
  psg.Init(kClock, kRate);
  EXPECT_EQ(psg.GetSelected(), 3);
  EXPECT_EQ(psg.Read(8), 0x44);
  uint8_t b = 0;
  ASSERT_EQ(psg.DumpRegisters(&b, 1, 16 * 3 + 2), 1);
  EXPECT_EQ(b, 0x21);
  EXPECT_EQ(psg.DumpRegisters(&b, 1, 288), 0);
  // The channel itself was reset.
  EXPECT_EQ(psg.GetPeriod(3), 0);
}

}  // namespace

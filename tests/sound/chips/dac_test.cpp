#include "sound/chips/dac.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/sound_task.h"

namespace {

class SmallChips : public ::testing::Test {
 protected:
  void SetUp() override { ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100; }
};

std::vector<int16_t> RenderStereo(ssDAC& dac, unsigned frames) {
  std::vector<int16_t> buf(2 * frames, 123);
  void* outs[1] = {buf.data()};
  dac.Render(outs, frames, 1);
  return buf;
}

std::vector<int16_t> RenderMono(ssSoundChip& chip, unsigned frames) {
  std::vector<int16_t> buf(frames, 123);
  void* outs[1] = {buf.data()};
  chip.Render(outs, frames, 1);
  return buf;
}

TEST_F(SmallChips, DacConversionsAndPan) {
  ssDAC dac;
  ASSERT_TRUE(dac.Init());
  EXPECT_STREQ(dac.GetChannelInfo(0)->name, "DAC");
  dac.SetPan(0x40);  // right only
  EXPECT_EQ(dac.GetChannelInfo(0)->pan, 19);
  EXPECT_EQ(dac.GetChannelInfo(0)->flags, 0x8008u);
  dac.WriteUnsigned8(255);
  EXPECT_EQ(dac.GetChannelInfo(0)->status, 255);
  EXPECT_EQ(dac.GetChannelInfo(0)->levels[1], 100);
  auto a = RenderStereo(dac, 4);
  EXPECT_EQ(a[6], 0);                 // left
  EXPECT_EQ(a[7], 32767 >> 1);        // right: about half the held value
  dac.SetPan(0xC0);
  dac.WriteOffset8(0);
  auto b = RenderStereo(dac, 4);
  EXPECT_EQ(b[6], -16384);
  dac.WriteOffset8(128);
  auto c = RenderStereo(dac, 4);
  EXPECT_EQ(c[7], 64);  // 128 pushed, halved
}

TEST_F(SmallChips, DacSpreadsTheSlicesWritesAndKeepsTheLastValue) {
  ssDAC dac;
  dac.Init();
  for (int i = 0; i < 300; ++i) dac.WriteSample(i * 100);
  EXPECT_EQ(dac.GetPendingCount(), 44);
  // 300 writes wrapped the 256-entry ring: entries 0-43 hold writes 256-299.
  auto a = RenderStereo(dac, 88);
  EXPECT_EQ(a[2 * 87], (299 * 100) >> 1);
  EXPECT_EQ(a[0], (256 * 100 + ((0 - 256 * 100) * 257 / 2 >> 16)) >> 1);
  // A slice without writes repeats the held value.
  auto b = RenderStereo(dac, 10);
  for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(b[2 * i], (299 * 100) >> 1);
  dac.SetMuteMask(1);
  dac.WriteSample(5000);
  auto m = RenderStereo(dac, 10);
  for (int16_t v : m) EXPECT_EQ(v, 0);
  EXPECT_EQ(dac.GetPendingCount(), 1);  // muted slices keep the ring
}

// The writer of a timed DAC: a cycle count that the test moves on as a
// processor would run.
uint64_t CyclesOf(const void* counter) { return *static_cast<const uint64_t*>(counter); }

// The frame a rendered slice first shows `value` (written alone, full
// scale, so that the eased frame is value / 2 less at most 128), or -1.
int FirstFrameOf(const std::vector<int16_t>& slice, int32_t value) {
  for (size_t i = 0; i < slice.size() / 2; ++i)
    if (std::abs(slice[2 * i] - (value >> 1)) <= 128) return int(i);
  return -1;
}

TEST_F(SmallChips, TimedDacKeepsTheSpacingOfABurstInsideTheSlice) {
  // 100 cycles a frame. One slice of 100 frames: a burst of three writes at
  // frames 5, 6 and 7, then one at frame 90. Spread evenly they would sound
  // at frames 0, 25, 50 and 75.
  ssDAC dac;
  dac.Init();
  uint64_t cycles = 0;
  dac.SetWriteClock(&CyclesOf, &cycles, 4410000.0, 44100);
  const struct {
    uint64_t cycle;
    int32_t value;
  } writes[] = {{450, 8000}, {550, 16000}, {650, 24000}, {8950, 4000}};
  for (const auto& w : writes) {
    cycles = w.cycle;
    dac.WriteSample(w.value);
  }
  cycles = 10000;
  const auto slice = RenderStereo(dac, 100);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(slice[2 * i], 0) << i;
  EXPECT_EQ(FirstFrameOf(slice, 8000), 5);
  EXPECT_EQ(FirstFrameOf(slice, 16000), 6);
  EXPECT_EQ(FirstFrameOf(slice, 24000), 7);
  EXPECT_EQ(FirstFrameOf(slice, 4000), 90);
  for (int i = 8; i < 90; ++i) EXPECT_EQ(slice[2 * i], 24000 >> 1) << i;
  EXPECT_EQ(slice[2 * 99], 4000 >> 1);
  EXPECT_EQ(dac.GetTimedPendingCount(), 0u);
}

TEST_F(SmallChips, TimedDacPlacesEveryWriteOnItsCycleOverManySlices) {
  // A Z80 at 3.58 MHz (81.17 cycles a frame) toggling the DAC every 807
  // cycles, rendered in slices of 5 and 6 frames as a fast timer cuts them:
  // each edge sounds from the first frame at or after its cycle, however many
  // slices lie before it.
  constexpr double kClock = 3579545.0;
  constexpr double kPerFrame = kClock / 44100;
  ssDAC dac;
  dac.Init();
  uint64_t cycles = 0;
  dac.SetWriteClock(&CyclesOf, &cycles, kClock, 44100);
  uint64_t next_write = 807, frame = 0;
  int32_t level = 0;
  std::vector<std::pair<uint64_t, int32_t>> edges;  // (frame it must show on, value)
  std::vector<int16_t> heard;
  for (int slice = 0; slice < 4000; ++slice) {
    const unsigned frames = slice % 2 ? 6 : 5;
    const auto end = uint64_t((frame + frames) * kPerFrame);
    for (; next_write < end; next_write += 807) {
      cycles = next_write;
      level = level ? 0 : 20000;
      dac.WriteSample(level);
      edges.push_back({uint64_t(std::ceil(double(next_write) / kPerFrame)), level});
    }
    cycles = end;
    const auto out = RenderStereo(dac, frames);
    for (unsigned i = 0; i < frames; ++i) heard.push_back(out[2 * i]);
    frame += frames;
  }
  ASSERT_GT(edges.size(), 2000u);
  for (const auto& [at, value] : edges) {
    if (at + 1 >= heard.size()) break;
    EXPECT_NEAR(heard[at], value >> 1, 128) << "frame " << at;
    EXPECT_NEAR(heard[at - 1], (20000 - value) >> 1, 128) << "frame " << at - 1;
  }
}

TEST_F(SmallChips, TimedDacCatchesUpWithCyclesRunOutsideTheSlices) {
  ssDAC dac;
  dac.Init();
  uint64_t cycles = 0;
  dac.SetWriteClock(&CyclesOf, &cycles, 4410000.0, 44100);
  // A start-up run of ten seconds before the first render: its last write
  // sounds at once.
  cycles = 44100000;
  dac.WriteSample(12000);
  cycles += 1000;
  EXPECT_EQ(FirstFrameOf(RenderStereo(dac, 10), 12000), 0);
  // A muted slice passes its writes unheard and keeps the time: a write in
  // the next slice sounds on its frame.
  dac.SetMuteMask(1);
  cycles += 200;
  dac.WriteSample(30000);
  cycles += 800;
  for (int16_t v : RenderStereo(dac, 10)) EXPECT_EQ(v, 0);
  dac.SetMuteMask(0);
  cycles += 300;
  dac.WriteSample(6000);
  cycles += 700;
  const auto after = RenderStereo(dac, 10);
  EXPECT_EQ(after[0], 30000 >> 1);
  EXPECT_EQ(FirstFrameOf(after, 6000), 3);
}

TEST_F(SmallChips, SingleTonePeriodAndVolume) {
  uint8_t wave[32];
  for (int i = 0; i < 32; ++i) wave[i] = i < 8 ? 15 : 0;
  ssSingleTone tone;
  ASSERT_TRUE(tone.Init(96000, 44100, wave));
  tone.SetPeriod(10);
  const uint32_t step10 = tone.GetStep();
  EXPECT_EQ(step10, uint32_t(65536.0 / (10 * 44100.0 / 96000)));
  tone.SetPeriod(1);  // keeps the step of period 10, shows the note of period 1
  EXPECT_EQ(tone.GetStep(), step10);
  EXPECT_EQ(tone.GetChannelInfo(0)->note, 114);  // 96 kHz / 8 = 12 kHz
  tone.SetVolume(15);
  EXPECT_EQ(tone.GetChannelInfo(0)->status, 255);
  EXPECT_EQ(tone.GetChannelInfo(0)->levels[0], 120);
  auto out = RenderMono(tone, 64);
  EXPECT_EQ(out[0], 60 * 15);
  tone.SetVolume(16);  // volume 0
  EXPECT_EQ(tone.GetChannelInfo(0)->status, 0x80);
  EXPECT_EQ(tone.GetChannelInfo(0)->levels[0], 0);
  tone.SetPeriod(0);
  for (int16_t v : RenderMono(tone, 8)) EXPECT_EQ(v, 0);
}

TEST_F(SmallChips, OneShotSamplePlaysOnceThenStops) {
  std::vector<int16_t> data(100);
  for (int i = 0; i < 100; ++i) data[i] = int16_t(i * 10);
  ssSamples s(1);
  ASSERT_TRUE(s.Init(44100));
  EXPECT_STREQ(s.GetChannelInfo(0)->name, "YM3014");
  s.Play(data.data(), 100, 44100, false);
  EXPECT_EQ(s.GetChannelInfo(0)->status, 255);
  auto out = RenderMono(s, 150);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(out[i], i * 10) << i;
  for (int i = 100; i < 150; ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(s.GetChannelInfo(0)->status, 0x80);  // the event stays for the view

  s.Play(data.data(), 100, 44100, true);
  auto loop = RenderMono(s, 250);
  EXPECT_EQ(loop[230], 300);
  EXPECT_TRUE(s.IsPlaying());
  s.Stop();
  EXPECT_FALSE(s.IsPlaying());
}

}  // namespace

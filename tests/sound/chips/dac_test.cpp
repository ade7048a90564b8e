#include "sound/chips/dac.h"

#include <gtest/gtest.h>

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

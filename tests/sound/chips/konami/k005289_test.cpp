/*
 * Checks ss005289 by calling its control, latch and trigger entry points and then looking at
 * channel state, the info record and rendered mono output. Three tests share a fixture that builds
 * two wave ROMs and initialises the chip on them; the last makes its own chip on a cut-off ROM. A
 * channel sounds once its waveform and volume are set, its period is latched and Trigger makes
 * that period take effect.
 */
#include "sound/chips/k005289.h"

#include <gtest/gtest.h>

#include <vector>

#include "sound/chips/chip_levels.h"
#include "tests/sound/chips/konami/konami_fixture.h"

namespace {

using namespace konamitest;

constexpr uint32_t kClock = 3579545;

// Two 256-byte wave ROMs; waveform 7 of ROM A is a 4-bit sine.
struct WaveRoms {
  std::vector<uint8_t> a = std::vector<uint8_t>(256, 0), b = std::vector<uint8_t>(256, 0);
  WaveRoms() {
    const std::vector<int> sine = SineSteps(7.5, 7.5);
    // ORing 0xF0 leaves the sine in bits 0-3, so the peak-to-peak check further down would fail if
    // the upper bits reached the output.
    for (int i = 0; i < 32; ++i) a[7 * 32 + i] = uint8_t(sine[i]) | 0xF0;  // bits 4-7 are ignored
    for (int i = 0; i < 32; ++i) b[i] = uint8_t(i < 16 ? 15 : 0);
  }
};

class K005289 : public ::testing::Test {
 protected:
  void SetUp() override {
    UseOutputRate();
    chip.Init(kClock, kRate, roms.a.data(), roms.a.size(), roms.b.data(), roms.b.size());
  }
  // Declared before chip so that it is destroyed after it; Init was given pointers into these
  // vectors.
  WaveRoms roms;
  ss005289 chip;
};

TEST_F(K005289, ControlSelectsWaveformAndVolumeAndShowsTheLevel) {
  EXPECT_STREQ(chip.GetChannelInfo(0)->name, "0005289 #1");
  EXPECT_STREQ(chip.GetChannelInfo(1)->name, "0005289 #2");
  EXPECT_EQ(chip.GetChannelInfo(2), nullptr);
  EXPECT_EQ(chip.GetOutputFormat(0), SS_OUTPUT_MONO16);

  // 0xE5 holds waveform 7 in bits 5-7 and volume 5 in the low nibble; the shown level is 5 x 8 =
  // 40.
  chip.WriteControl(0, 0xE5);
  // A reference, so the checks after the second write see the new volume.
  const ss005289::Channel& a = chip.GetChannel(0);
  EXPECT_EQ(a.waveform, 7);
  EXPECT_EQ(a.volume, 128);
  EXPECT_EQ(a.wave[8], roms.a[7 * 32 + 8]);
  const ssChannelInfo& info = *chip.GetChannelInfo(0);
  EXPECT_EQ(info.levels[0], 40);
  EXPECT_EQ(info.levels[1], 40);
  EXPECT_EQ(info.status, 255);

  chip.WriteControl(0, 0xE0);  // volume 0
  EXPECT_EQ(a.volume, 0);
  EXPECT_EQ(info.levels[0], 0);
  EXPECT_EQ(info.status, 0x80);
}

TEST_F(K005289, PeriodSoundsAtTheInternalClockOver32Periods) {
  chip.WriteControl(0, 0xEF);
  EXPECT_EQ(RenderMono<int16_t>(chip, 64), std::vector<double>(64, 0.0));  // no period yet
  const int period = 300;
  chip.SetLatchedPeriod(0, period);
  EXPECT_EQ(chip.GetChannel(0).period, 0);  // the latch acts at the trigger
  chip.Trigger(0);
  // 3580545 / 9600 is about 373 Hz: 32 wave steps a cycle, each lasting 300 clocks.
  const double hz = (kClock + 1000.0) / (32.0 * period);
  EXPECT_EQ(chip.GetChannelInfo(0)->note, note_from_frequency(hz));
  const std::vector<double> out = RenderMono<int16_t>(chip, 70000);
  EXPECT_NEAR(PeakFrequency(out, kRate), hz, 1.0);
  EXPECT_NEAR(sigtest::PeakToPeak(out), 255.0 * 15, 255.0);

  // Muted, the channel is silent but its phase runs on.
  const uint32_t phase = chip.GetChannel(0).phase;
  chip.SetMuteMask(1);
  EXPECT_EQ(RenderMono<int16_t>(chip, 100), std::vector<double>(100, 0.0));
  EXPECT_NE(chip.GetChannel(0).phase, phase);
}

TEST_F(K005289, ChannelsMixOnTheirOwnRoms) {
  chip.WriteControl(0, 0x0F);  // ROM A waveform 0: zeros
  chip.WriteControl(1, 0x0F);  // ROM B waveform 0: a square of 15
  for (int c = 0; c < 2; ++c) {
    chip.SetLatchedPeriod(c, 100);
    chip.Trigger(c);
  }
  const std::vector<double> out = RenderMono<int16_t>(chip, 4000);
  // Channel 0 plays zeros, so this swing comes from channel 1 alone: 15 x 255 = 3825.
  EXPECT_EQ(sigtest::PeakToPeak(out), 255.0 * 15);
  EXPECT_NEAR(sigtest::Frequency(out, kRate), (kClock + 1000.0) / 3200.0, 5.0);
}

TEST_F(K005289, WaveformsOutsideTheRomReadZero) {
  std::vector<uint8_t> small(100, 0x0F);
  ss005289 c;
  c.Init(kClock, kRate, small.data(), small.size(), nullptr, 0);
  c.WriteControl(0, 0x6F);  // waveform 3: bytes 96-127, four inside the image
  for (int i = 0; i < 32; ++i) EXPECT_EQ(c.GetChannel(0).wave[i], i < 4 ? 0x0F : 0) << i;
  c.WriteControl(0, 0xEF);  // waveform 7 lies wholly outside
  c.WriteControl(1, 0xEF);  // no ROM at all
  for (int ch = 0; ch < 2; ++ch) {
    c.SetLatchedPeriod(ch, 50);
    c.Trigger(ch);
  }
  EXPECT_EQ(RenderMono<int16_t>(c, 500), std::vector<double>(500, 0.0));
}

}  // namespace

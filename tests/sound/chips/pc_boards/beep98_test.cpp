// ssBEEP98: pitch and note of a divider, beep-off and gate-off, repeated
// dividers, names, and the divider 0 of the 8253.
#include <gtest/gtest.h>

#include <vector>

#include "sound/chips/beep98.h"
#include "tests/sound/chips/pcm_render.h"
#include "tests/sound/chips/signal.h"

namespace {

std::vector<double> Doubles(const std::vector<int32_t>& v) { return std::vector<double>(v.begin(), v.end()); }

TEST(Beep98, DividerSetsPitchAndNote) {
  pcmtest::UseOutputRate();
  ssBEEP98 beep;
  ASSERT_EQ(beep.Init(ssBEEP98::kDefaultClock, pcmtest::kRate, 0), 1);
  beep.SetBeepOff(0);
  // 2457600 / 1229 is 1999.67 Hz, 26 semitones above 440 Hz, so note 83 means that 440 Hz counts
  // as note 57. The exact step 1485.8 is cut to 1485, which lowers the pitch by about 1.1 Hz and
  // explains the tolerance of 1.5.
  beep.SetDivider(1229);
  EXPECT_EQ(beep.GetChannelInfo(0)->note, 83);
  EXPECT_EQ(beep.GetChannelInfo(0)->status, 255);
  const auto out = pcmtest::RenderMono16(beep, 65536);
  // The step is truncated: about 1999.7 Hz comes out a little lower.
  EXPECT_NEAR(sigtest::PeakFrequency(Doubles(out), pcmtest::kRate, 65536, 20), 2457600.0 / 1229, 1.5);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 2048);
}

TEST(Beep98, BeepOffRunsThePhaseGateOffFreezesIt) {
  pcmtest::UseOutputRate();
  ssBEEP98 beep;
  beep.Init(ssBEEP98::kDefaultClock, pcmtest::kRate, 1);
  beep.SetDivider(1229);
  beep.SetGateOff(0);
  beep.SetBeepOff(1);
  EXPECT_EQ(beep.GetChannelInfo(0)->status, 0);
  const uint32_t start = beep.GetPhase();
  EXPECT_TRUE(pcmtest::AllZero(pcmtest::RenderMono16(beep, 100)));
  // Each frame moves the phase by 32 x the step whether or not the beep is heard: 100 x 32 x 1485
  // = 4752000.
  EXPECT_EQ(beep.GetPhase(), start + 100 * 32 * beep.GetStep());

  // Back on, the wave goes on from where the phase ran to: the same as a
  // chip that sounded all along.
  ssBEEP98 ref;
  ref.Init(ssBEEP98::kDefaultClock, pcmtest::kRate, 1);
  ref.SetDivider(1229);
  ref.SetBeepOff(0);
  pcmtest::RenderMono16(ref, 100);
  beep.SetBeepOff(0);
  // The samples can match only if both chips have run the same 100 frames beforehand, one silent
  // and one sounding.
  EXPECT_EQ(pcmtest::RenderMono16(beep, 200), pcmtest::RenderMono16(ref, 200));

  // Unlike beep-off, gate-off stops the counter itself, so the phase stays put, and the channel
  // shows a key-off, 0x80, where beep-off left 0.
  beep.SetGateOff(1);
  const uint32_t frozen = beep.GetPhase();
  EXPECT_TRUE(pcmtest::AllZero(pcmtest::RenderMono16(beep, 100)));
  EXPECT_EQ(beep.GetPhase(), frozen);
  EXPECT_EQ(beep.GetChannelInfo(0)->status, 0x80);
}

TEST(Beep98, SameDividerTwiceChangesNothingAndZeroCountsAs65536) {
  pcmtest::UseOutputRate();
  ssBEEP98 beep;
  beep.Init(ssBEEP98::kDefaultClock, pcmtest::kRate, 0);
  beep.SetBeepOff(0);
  beep.SetDivider(1229);
  ssChannelInfo& info = *beep.GetChannelInfo(0);
  // These two values are planted as marks: a repeated divider that was processed again would
  // overwrite them.
  info.note = 0;
  info.levels[0] = 5;
  beep.SetDivider(1229);
  EXPECT_EQ(info.note, 0);
  EXPECT_EQ(info.levels[0], 5);

  beep.SetDivider(0);
  // 65536 gives 37.5 Hz and a step of 27.86, cut to 27. The register image still shows the 0 that
  // was written, and 2000 frames hold more than one full wave of about 1200.
  EXPECT_EQ(beep.GetStep(), uint32_t(2457600.0 / 65536 * 32768.0 / 44100));
  uint8_t image[4];
  ASSERT_EQ(beep.DumpRegisters(image, 4, 0), 4);
  EXPECT_EQ(image[0], 0);
  EXPECT_EQ(image[1], 0);
  EXPECT_FALSE(pcmtest::AllZero(pcmtest::RenderMono16(beep, 2000)));
}

TEST(Beep98, Names) {
  pcmtest::UseOutputRate();
  ssBEEP98 pc98, at;
  pc98.Init(ssBEEP98::kDefaultClock, pcmtest::kRate, 0);
  at.Init(1193182, pcmtest::kRate, 1);
  EXPECT_EQ(pc98.GetName(), "uPD8253C BEEP #0");
  EXPECT_EQ(at.GetName(), "I8253 BEEP #0");
}

}  // namespace

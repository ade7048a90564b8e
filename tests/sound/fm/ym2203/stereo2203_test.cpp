/*
 * Checks how one pan value splits the FM mix into two outputs by rendering the stereo chip beside
 * a mono chip that plays the same voice. The pan also sets the displayed position and levels,
 * which are compared with worked values, and the last test covers port reads and the output
 * layout.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sound/fm/ym2203.h"
#include "tests/sound/fm/ym2203/opn_fixture.h"

using namespace opntest;

namespace {

std::unique_ptr<ssStereo2203> MakeStereo() {
  ResetSettings();
  auto chip = std::make_unique<ssStereo2203>(1, 2, 0, ssTaskChipSettings());
  EXPECT_TRUE(chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
  SineVoice(*chip, 0, 4, 1038);
  return chip;
}

TEST(Stereo2203, CentreMatchesTheMonoMixAndPanZeroGoesRight) {
  auto mono = Make(SS_ENGINE_FMSYN);
  SineVoice(*mono, 0, 4, 1038);
  const auto reference = RenderStereo(*mono, 4096).first;

  auto chip = MakeStereo();
  chip->SetPan(128);
  const auto [l, r] = RenderStereo(*chip, 4096);
  EXPECT_EQ(l, reference);
  EXPECT_EQ(r, reference);
  EXPECT_EQ(chip->GetChannelInfo(0)->pan, 10);

  // The gains are pan / 128 on the left and (256 - pan) / 128 on the right, so pan 0 gives 0 and
  // 2. With `chip` still alive this takes the second and last stereo engine slot.
  auto right = MakeStereo();
  right->SetPan(0);
  const auto [l0, r0] = RenderStereo(*right, 4096);
  EXPECT_EQ(Peak(l0), 0.0);
  for (size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(r0[i], 2 * reference[i]) << i;
  EXPECT_EQ(right->GetChannelInfo(0)->pan, 19);
}

TEST(Stereo2203, PanDisplayAndLevels) {
  struct Case {
    int pan, display;
  } cases[] = {{255, 1}, {100, 14}, {192, 1}, {128, 10}, {0, 19}, {64, 19}, {140, 9}};
  for (const Case& c : cases) {
    auto chip = MakeStereo();
    Reg(*chip, 0x4D, 0x20);  // slot 4 of channel 2: level 127 - 32 = 95
    chip->SetPan(c.pan);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(chip->GetChannelInfo(n)->pan, c.display) << c.pan;
    const ssChannelInfo& info = *chip->GetChannelInfo(1);
    // The level 95 is scaled by the same gains, halved: pan 100 gives 9500 >> 8 = 37 on the left
    // and 156 * 95 / 256 = 57 on the right.
    EXPECT_EQ(info.levels[0], std::min(127, (c.pan * 95) >> 8)) << c.pan;
    EXPECT_EQ(info.levels[1], std::min(127, (256 - c.pan) * 95 / 256)) << c.pan;
  }
  // Pan 255: left gain 255/128, right 1/128 of the centre.
  auto centre = MakeStereo();
  const auto ref = RenderStereo(*centre, 2048).first;
  auto left = MakeStereo();
  left->SetPan(255);
  const auto [l, r] = RenderStereo(*left, 2048);
  EXPECT_NEAR(Peak(l) / Peak(ref), 255.0 / 128, 0.01);
  EXPECT_NEAR(Peak(r) / Peak(ref), 1.0 / 128, 0.01);
}

TEST(Stereo2203, PortsAndOutputs) {
  auto chip = MakeStereo();
  EXPECT_EQ(chip->ReadEngine(0), 0xFF);
  EXPECT_EQ(chip->ReadEngine(2), 0xFF);
  Reg(*chip, 0x03, 0x0A);
  EXPECT_EQ(chip->ReadEngine(1), 0x0A);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32);
  EXPECT_EQ(chip->GetOutputCount(), chip->GetSsg()->GetOutputCount() + 1);
  EXPECT_EQ(std::string(chip->GetSsg()->GetDisplayName()), "YM2203 SSG");
}

}  // namespace

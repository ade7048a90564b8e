// The Taito matrix YM2610 and the stereo-split YM2610.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sound/fm/stereo2610.h"
#include "sound/fm/ym2610_fmx.h"
#include "tests/sound/fm/ym2610/opnb_fixture.h"

using namespace opnbtest;

TEST(Taito2610, MatrixOutputStartsSilentUntilTheDriverSetsIt) {
  for (int engine : kEngines) {
    ResetSettings();
    std::unique_ptr<ssYM2610> chip(ssTaito2610_template<ssym2610_fmsyn>::Create(1, 2, engine, ssTaskChipSettings()));
    ASSERT_TRUE(chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    EXPECT_EQ(dynamic_cast<ssym2610_fmx*>(chip.get()) != nullptr, engine == SS_ENGINE_FMX);
    EXPECT_EQ(chip->GetName(), "YM2610");
    EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32_MATRIX);
    for (int sub = 0; sub < 4; ++sub) EXPECT_EQ(chip->GetVolume(0, sub), 0) << sub;
    // The chip renders its sound; the zero matrix keeps it out of the mix.
    opnbtest::SineVoice(*chip, 0, 4, 1038);
    EXPECT_GT(Peak(RenderMix(*chip, 4096)), 1000.0);
    for (int sub = 0; sub < 4; ++sub) chip->SetVolume(0, sub, 64 * (sub + 1));
    for (int sub = 0; sub < 4; ++sub) EXPECT_EQ(chip->GetVolume(0, sub), 64 * (sub + 1));
    if (chip->GetOutputCount() > 1) {
      chip->SetVolume(1, 0, 77);
      EXPECT_EQ(chip->GetVolume(1, 0), 77);
      EXPECT_EQ(chip->GetOutputFormat(1), chip->GetSsg()->GetOutputFormat(0));
    }
  }
}

namespace {

// Both sides of outputs 0 and 1 of a stereo YM2610 (output 2 when it has one).
struct Split {
  std::vector<double> l0, r0, l1, r1;
};

Split RenderSplit(ssStereo2610& chip, unsigned frames) {
  const unsigned n = unsigned(chip.GetOutputCount());
  std::vector<std::vector<int32_t>> bufs(n, std::vector<int32_t>(2 * size_t(frames), 0));
  std::vector<void*> out(n);
  for (unsigned i = 0; i < n; ++i) out[i] = bufs[i].data();
  chip.Render(out.data(), frames, n);
  Split s;
  for (unsigned i = 0; i < frames; ++i) {
    s.l0.push_back(bufs[0][2 * i]);
    s.r0.push_back(bufs[0][2 * i + 1]);
    s.l1.push_back(bufs[1][2 * i]);
    s.r1.push_back(bufs[1][2 * i + 1]);
  }
  return s;
}

}  // namespace

TEST(Stereo2610, SplitsTheChipsSidesOverTwoOutputs) {
  for (int engine : kEngines) {
    ResetSettings();
    ssSoundTask::GetInstance().GetSettings().ym2610_type = engine;
    ssStereo2610 chip(1, 2, ssTaskChipSettings());
    ASSERT_TRUE(chip.Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    EXPECT_EQ(chip.GetOutputCount(), chip.GetChip()->GetOutputCount() + 1);
    EXPECT_EQ(chip.GetOutputFormat(1), SS_OUTPUT_STEREO32);
    EXPECT_EQ(chip.GetChannelCount(), 14);
    // Channel 1 on the left only at block 4, channel 3 on the right only an
    // octave up.
    opnbtest::SineVoice(chip, 0, 4, 1038);
    opnbtest::SineVoice(chip, 2, 5, 1038);
    Reg(chip, 0xB5, 0x80);
    Reg(chip, 0x1B5, 0x40);
    const Split s = RenderSplit(chip, 16384);
    const double left = OpnbHz(4, 1038), right = OpnbHz(5, 1038);
    for (const auto* side : {&s.l0, &s.r0})
      EXPECT_NEAR(Cents(PeakFrequency(*side, kRate, 16384), left), 0.0, 10.0) << EngineName(engine);
    for (const auto* side : {&s.l1, &s.r1})
      EXPECT_NEAR(Cents(PeakFrequency(*side, kRate, 16384), right), 0.0, 10.0) << EngineName(engine);
    EXPECT_EQ(s.l0, s.r0);
    EXPECT_EQ(s.l1, s.r1);
    // Levels 0 and 2 at 0: output 1's right and output 0's left fall
    // silent; index 3 is not settable.
    chip.SetOutputLevel(0, 0);
    chip.SetOutputLevel(2, 32);  // & 31: 0
    chip.SetOutputLevel(3, 5);
    EXPECT_EQ(chip.GetOutputLevel(3), 31);
    const Split t = RenderSplit(chip, 4096);
    EXPECT_EQ(Peak(t.l0), 0.0);
    EXPECT_EQ(Peak(t.r1), 0.0);
    EXPECT_GT(Peak(t.r0), 1000.0);
    EXPECT_GT(Peak(t.l1), 1000.0);
    // With only two outputs given the inner SSG is not rendered anywhere.
    std::vector<int32_t> a(2 * 64), b(2 * 64);
    void* two[2] = {a.data(), b.data()};
    chip.Render(two, 64, 2);
  }
}

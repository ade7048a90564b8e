/*
 * Checks how the YMF288 differs from the YM2608 it wraps: register writes go in through the outer
 * chip, and the tests then look at the inner one from GetChip() to see what got through. The
 * engine and volume settings live in the shared sound task, so each test resets and sets them
 * before it constructs a chip. Pitch and loudness are measured on rendered output, the latter
 * against a plain YM2608 as reference.
 */
#include "sound/fm/ymf288.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/sound/fm/ym2608/opna_fixture.h"

using namespace opnatest;

namespace {

std::unique_ptr<ssYMF288> MakeYmf288(int engine = SS_ENGINE_FMSYN) {
  ResetSettings();
  ssSoundTask::GetInstance().GetSettings().ym2608_type = engine;
  auto chip = std::make_unique<ssYMF288>(1, 2, 0, false, ssTaskChipSettings());
  EXPECT_TRUE(chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
  return chip;
}

// A register is read by writing its number to port 0 and then reading port 1. Bit 1 of register
// 0x20 turns read-back on, and 0xFF then answers 2 instead of 1. In that mode 0x0E gives 0xFF
// despite the 0x12 written to it, while 0xB0 returns its stored 0x35.
TEST(YMF288, ReadBackModeAnswersWithTheYmf288sRegisters) {
  auto chip = MakeYmf288();
  chip->Write(0, 0xFF);
  EXPECT_EQ(chip->Read(1), 1) << "read-back off: the inner chip's identification";
  Reg(*chip, 0x20, 0x02);
  ASSERT_TRUE(chip->ReadBackMode());
  Regs(*chip, {{0x28, 0xF1}, {0x27, 0x3F}, {0x0E, 0x12}, {0xB0, 0x35}});
  struct Case {
    int reg, expected;
  } cases[] = {{0xFF, 2}, {0x0E, 0xFF}, {0x0F, 0xFF}, {0x10, 0}, {0x12, 0}, {0x21, 0}, {0xB0, 0x35}};
  for (const Case& c : cases) {
    chip->Write(0, c.reg);
    EXPECT_EQ(chip->Read(1), c.expected) << std::hex << c.reg;
  }
  // 0x28 and 0x27 mask what the inner chip answers (its last data byte).
  chip->Write(0, 0x28);
  // The masks keep bit 7 for 0x28 and drop bits 4 and 5 for 0x27: an inner answer of 0x35 would
  // read as 0 and 0x05.
  EXPECT_EQ(chip->Read(1), chip->GetChip()->Read(1) & 0x80);
  chip->Write(0, 0x27);
  EXPECT_EQ(chip->Read(1), chip->GetChip()->Read(1) & 0xCF);
  Reg(*chip, 0x20, 0x00);
  chip->Write(0, 0xFF);
  EXPECT_EQ(chip->Read(1), 1);
  EXPECT_EQ(chip->Read(2) & ~0xC3, 0);
}

TEST(YMF288, SixChannelSwitchOpensPartTwoAboveTheAdpcmRegisters) {
  auto chip = MakeYmf288();
  ssYM2608& inner = *chip->GetChip();
  Reg(*chip, 0x1B0, 0x07);
  EXPECT_EQ(inner.GetRegister(0x1B0), 0) << "part 2 is closed in three-channel mode";
  Reg(*chip, 0x29, 0xFF);
  EXPECT_TRUE(chip->SixChannelMode());
  EXPECT_EQ(inner.GetRegister(0x29), 0x83);
  Reg(*chip, 0x1B0, 0x07);
  EXPECT_EQ(inner.GetRegister(0x1B0), 0x07);
  for (int r = 0x100; r <= 0x110; ++r) Reg(*chip, r, 0x5A);
  // Even with part 2 open, 0x100 to 0x10F stay 0. The 0x1C in 0x110 is no masked copy of 0x5A,
  // since bit 2 is set in it but clear in 0x5A.
  for (int r = 0x100; r <= 0x110; ++r) EXPECT_EQ(inner.GetRegister(r), r == 0x110 ? 0x1C : 0) << std::hex << r;
  // Channels 4-6 sound.
  SineVoice(*chip, 4, 4, 1038);
  // Index 4 is the fifth channel, which lies in part 2, so its tone depends on the 0x29 write
  // above.
  EXPECT_NEAR(Cents(PeakFrequency(RenderMix(*chip, 65536), kRate), OpnaHz(4, 1038)), 0, 5);
}

TEST(YMF288, NoPrescalerAndNoCsm) {
  auto chip = MakeYmf288();
  ssYM2608& inner = *chip->GetChip();
  for (int r : {0x2E, 0x2F}) {
    chip->Write(0, r);
    chip->Write(1, 0);
    // On a YM2608 these two addresses select other prescalers; here the tick and the divider of 6
    // must stay as they were.
    EXPECT_DOUBLE_EQ(inner.GetTick(), 72.0 / (kClock / 2)) << std::hex << r;
    EXPECT_EQ(inner.GetFmDivider(), 6);
  }
  Reg(*chip, 0x27, 0xFF);
  // Only bit 7, which CSM mode needs, is dropped from the 0xFF written.
  EXPECT_EQ(inner.GetRegister(0x27), 0x7F);
  EXPECT_EQ(chip->GetName(), "YMF288");
  EXPECT_EQ(inner.GetName(), "YMF288");
  EXPECT_FALSE(inner.HasAdpcmUnit());
  EXPECT_EQ(chip->GetChannelCount(), 15);
  // Six FM and three SSG channels take indices 0 to 8, so 9 is the first of the six rhythm
  // channels that complete the 15.
  EXPECT_STREQ(chip->GetChannelInfo(9)->name, "YMF288 RHY-BD ");
}

// The SSG sits at -9 dB whatever `ym2608_volume_psg` says: as loud as a
// YM2608 whose SSG part is set to -18.
TEST(YMF288, SsgPartVolumeIsFixed) {
  for (int engine : kEngines) {
    ResetSettings();
    ssSoundTask::GetInstance().GetSettings().ym2608_type = engine;
    ssSoundTask::GetInstance().GetSettings().ym2608_volume_psg = 12;
    ssYMF288 chip(1, 2, 0, false, ssTaskChipSettings());
    ASSERT_TRUE(chip.Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
    Options o;
    o.adpcm = false;
    auto reference = Make(engine, o);
    reference->SetPartVolume(1, -18);
    const unsigned from = engine == SS_ENGINE_FMX ? 0 : 1;
    for (ssSoundChip* c : {static_cast<ssSoundChip*>(&chip), static_cast<ssSoundChip*>(reference.get())}) {
      // The tone is written straight to the inner chip, so both sides get the same register
      // writes.
      ssYM2608* target = c == &chip ? chip.GetChip() : reference.get();
      Regs(*target, {{0x00, 0x00}, {0x01, 0x01}, {0x07, 0x3E}, {0x08, 0x0F}});
    }
    const double a = Peak(WithoutDc(RenderMix(chip, 8192, from)));
    const double b = Peak(WithoutDc(RenderMix(*reference, 8192, from)));
    // This floor keeps the ratio below from being taken against a silent reference.
    ASSERT_GT(b, 50.0) << EngineName(engine);
    EXPECT_NEAR(a / b, 1.0, 0.02) << EngineName(engine);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sound/chips/msm5205.h"
#include "sound/chips/msm6258.h"
#include "sound/chips/msm6295.h"
#include "tests/sound/chips/oki/oki_test_util.h"

namespace {

using okitest::Render;

class OkiChips : public ::testing::Test {
 protected:
  void SetUp() override { okitest::UseOutputRate(); }
};

// ---- MSM6295 -----------------------------------------------------------------

// A ROM with a phrase table at 0 and the samples after it.
struct PhraseRom {
  std::vector<uint8_t> bytes;
  explicit PhraseRom(size_t size) : bytes(size, 0x11) {
    std::fill(bytes.begin(), bytes.begin() + std::min<size_t>(size, 0x400), 0);
  }
  void SetPhrase(int phrase, uint32_t start, uint32_t end, uint32_t bank = 0) {
    uint8_t* e = &bytes[bank + phrase * 8];
    e[0] = uint8_t(start >> 16), e[1] = uint8_t(start >> 8), e[2] = uint8_t(start);
    e[3] = uint8_t(end >> 16), e[4] = uint8_t(end >> 8), e[5] = uint8_t(end);
  }
};

std::unique_ptr<ssMSM6295> Make6295(const PhraseRom& rom) {
  auto chip = std::make_unique<ssMSM6295>();
  chip->Init(okitest::kRate, okitest::kRate, rom.bytes.data(), rom.bytes.size());
  return chip;
}

TEST_F(OkiChips, Msm6295CommandPairStartsAPhrase) {
  PhraseRom rom(0x800);
  rom.SetPhrase(1, 0x400, 0x500);
  auto chip = Make6295(rom);
  EXPECT_EQ(chip->GetChannelCount(), 4);
  EXPECT_STREQ(chip->GetChannelInfo(0)->name, "MSM6295 Ch1");
  EXPECT_STREQ(chip->GetChannelInfo(3)->name, "MSM6295 Ch4");
  EXPECT_EQ(chip->GetChannelInfo(4), nullptr);
  EXPECT_EQ(chip->ReadStatus(), 0xF0);

  chip->Write(0, 0x81);
  EXPECT_FALSE(chip->IsPlaying(0));  // the first byte only latches
  chip->Write(0, 0x10);              // voice 1 (the first), attenuation 0
  EXPECT_TRUE(chip->IsPlaying(0));
  EXPECT_EQ(chip->GetVoiceVolume(0), 256);
  const ssChannelInfo& c = *chip->GetChannelInfo(0);
  EXPECT_EQ(c.status, 255);
  EXPECT_EQ(c.note, 1);
  EXPECT_EQ(c.levels[0], 120);
  EXPECT_EQ(c.levels[1], 120);
  EXPECT_EQ(chip->ReadStatus(), 0xF1);
  for (int v = 1; v < 4; ++v) EXPECT_FALSE(chip->IsPlaying(v));

  // 0x100 bytes at one nibble per frame: 512 frames, then the voice ends.
  chip->SetRate(okitest::kRate);
  chip->SetRate(okitest::kRate / 2);  // only a change is applied
  EXPECT_EQ(chip->GetRateStep(0), 2048);
  chip->SetRate(okitest::kRate);
  auto out = Render(*chip, 511);
  EXPECT_NE(out.left[100], 0);
  EXPECT_TRUE(chip->IsPlaying(0));
  Render(*chip, 4);
  EXPECT_FALSE(chip->IsPlaying(0));
  EXPECT_EQ(c.status & 0x7F, 0);
  EXPECT_EQ(chip->ReadStatus(), 0xF0);
}

TEST_F(OkiChips, Msm6295SecondPairOnAPlayingVoiceChangesOnlyItsVolume) {
  PhraseRom rom(0x800);
  rom.SetPhrase(1, 0x400, 0x500);
  rom.SetPhrase(2, 0x600, 0x700);
  auto chip = Make6295(rom);
  chip->Write(0, 0x81);
  chip->Write(0, 0x10);
  Render(*chip, 50);
  const uint32_t position = chip->GetPosition(0);
  const int32_t signal = chip->GetSignal(0);
  chip->Write(0, 0x82);
  chip->Write(0, 0x13);  // attenuation 3
  EXPECT_EQ(chip->GetVoiceVolume(0), 90);
  EXPECT_EQ(chip->GetPosition(0), position);
  EXPECT_EQ(chip->GetSignal(0), signal);
  EXPECT_EQ(chip->GetChannelInfo(0)->note, 1);  // still phrase 1
  EXPECT_EQ(chip->GetChannelInfo(0)->levels[0], 96);
}

TEST_F(OkiChips, Msm6295SelectsSeveralVoicesAndStopsByBits) {
  PhraseRom rom(0x800);
  rom.SetPhrase(3, 0x400, 0x7FF);
  auto chip = Make6295(rom);
  chip->Write(0, 0x83);
  chip->Write(0, 0xF2);  // all four voices
  EXPECT_EQ(chip->ReadStatus(), 0xFF);
  chip->Write(0, 0x08);  // stop voice 0 only
  EXPECT_EQ(chip->ReadStatus(), 0xFE);
  chip->Write(0, 0x20);  // stop voice 2
  EXPECT_EQ(chip->ReadStatus(), 0xFA);
  Render(*chip, 1);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0x80);
  EXPECT_EQ(chip->GetChannelInfo(1)->status, 255);
  chip->Write(0, 0x78);  // all four
  EXPECT_EQ(chip->ReadStatus(), 0xF0);

  // Voices 0 and 2.
  chip->Write(0, 0x83);
  chip->Write(0, 0x50);
  EXPECT_EQ(chip->ReadStatus(), 0xF5);
}

TEST_F(OkiChips, Msm6295PhraseEndBelowStartStopsTheVoice) {
  PhraseRom rom(0x800);
  rom.SetPhrase(1, 0x500, 0x400);
  auto chip = Make6295(rom);
  chip->GetChannelInfo(0)->status = 255;
  chip->Write(0, 0x81);
  chip->Write(0, 0x10);
  EXPECT_FALSE(chip->IsPlaying(0));
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0x80);
  // The latch is gone: the next byte is a stop command again, not a voice mask.
  chip->Write(0, 0x10);
  EXPECT_FALSE(chip->IsPlaying(0));
}

TEST_F(OkiChips, Msm6295KeepsEveryReadInsideTheRom) {
  // The image ends at 0x480; the test builds its vector to exactly that size
  // so that a read past it is caught by the sanitizer builds.
  PhraseRom rom(0x480);
  rom.SetPhrase(1, 0x400, 0x3FFFF);   // end far beyond the image
  rom.SetPhrase(2, 0x20000, 0x30000); // both beyond
  auto chip = Make6295(rom);
  chip->SetBank(5, 5, 0x1000);  // the table entry itself lies outside
  chip->Write(0, 0x81);
  chip->Write(0, 0x10);
  ASSERT_TRUE(chip->IsPlaying(0));
  // 0x80 bytes are left: 256 nibbles at one per frame.
  Render(*chip, 255);
  EXPECT_TRUE(chip->IsPlaying(0));
  Render(*chip, 3);
  EXPECT_FALSE(chip->IsPlaying(0));

  chip->Write(0, 0x82);
  chip->Write(0, 0x20);
  Render(*chip, 4);
  EXPECT_FALSE(chip->IsPlaying(1));

  chip->Write(0, 0x85);
  chip->Write(0, 0x40);
  EXPECT_FALSE(chip->IsPlaying(2));
  EXPECT_EQ(chip->GetChannelInfo(2)->status & 0x7F, 0);
}

TEST_F(OkiChips, Msm6295BanksAndMaskMoveThePhraseTable) {
  PhraseRom rom(0x3000);
  // Bank at 0x2000: the entry lies there and its addresses are relative.
  rom.SetPhrase(7, 0x40400, 0x40410, 0x2000);  // bit 18 is masked off
  std::fill(rom.bytes.begin() + 0x2400, rom.bytes.begin() + 0x2410, 0x77);
  auto chip = Make6295(rom);
  chip->SetBank(0, 127, 0x2000);
  chip->SetBank(9, 3, 0);  // last below first: nothing
  chip->Write(0, 0x87);
  chip->Write(0, 0x10);
  ASSERT_TRUE(chip->IsPlaying(0));
  Render(*chip, 33);
  EXPECT_FALSE(chip->IsPlaying(0));
  chip->SetRomMask(0x7FFFF);  // now the start lies beyond the image
  chip->Write(0, 0x87);
  chip->Write(0, 0x10);
  Render(*chip, 2);
  EXPECT_FALSE(chip->IsPlaying(0));
}

TEST_F(OkiChips, Msm6295EndCallbackStartsPhrasesFromInsideRender) {
  PhraseRom rom(0x800);
  rom.SetPhrase(1, 0x400, 0x408);  // 16 nibbles
  rom.SetPhrase(2, 0x500, 0x510);  // 32 nibbles
  rom.SetPhrase(3, 0x7F0, 0x900);  // runs past the image: cut to 0x10 bytes
  auto chip = Make6295(rom);
  std::vector<int> ended;
  chip->SetEndCallback([&](ssADPCM& engine, int voice, uint32_t, int32_t, uint32_t) {
    ended.push_back(voice);
    if (ended.size() > 1) return false;
    // The sound program answers the first end with two new phrases: one on
    // the voice that ended, one on a voice later in the render loop.
    auto& c = static_cast<ssMSM6295&>(engine);
    c.Write(0, 0x82);
    c.Write(0, 0x12);
    c.Write(0, 0x83);
    c.Write(0, 0x40);
    return true;
  });
  chip->Write(0, 0x81);
  chip->Write(0, 0x10);
  Render(*chip, 20);
  ASSERT_EQ(ended, (std::vector<int>{0}));
  EXPECT_TRUE(chip->IsPlaying(0));
  EXPECT_TRUE(chip->IsPlaying(2));
  EXPECT_EQ(chip->GetChannelInfo(0)->note, 2);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
  EXPECT_EQ(chip->GetChannelInfo(0)->levels[0], 13 * 8);
  EXPECT_EQ(chip->GetChannelInfo(2)->note, 3);
  EXPECT_EQ(chip->ReadStatus(), 0xF5);
  Render(*chip, 40);
  EXPECT_EQ(chip->ReadStatus(), 0xF0);
  EXPECT_EQ(ended, (std::vector<int>{0, 0, 2}));  // equal lengths: voice order
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0x80);
  EXPECT_EQ(chip->GetChannelInfo(2)->status, 0x80);
}

// ---- MSM5205 -----------------------------------------------------------------

TEST_F(OkiChips, Msm5205PlaysFromItsRomAtALinearVolume) {
  std::vector<uint8_t> rom(64, 0x70);
  ssMSM5205 chip;
  ASSERT_TRUE(chip.Init(8000, okitest::kRate, rom.data(), rom.size()));
  EXPECT_STREQ(chip.GetChannelInfo(0)->name, "MSM5205");
  EXPECT_EQ(chip.GetChannelInfo(5), chip.GetChannelInfo(0));
  EXPECT_EQ(chip.GetRateStep(0), 8000 * 4096 / okitest::kRate);
  chip.SetRate(okitest::kRate);
  chip.SetVolume(5);  // 80: a value s sounds as s x 5
  chip.Play(0, 16);
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 255);
  EXPECT_EQ(chip.GetChannelInfo(0)->levels[0], 127);
  const int32_t first = chip.GetSignal(0);
  auto out = Render(chip, 2);
  EXPECT_EQ(out.left[1], first * 5);
  // An offset past the ROM plays nothing.
  chip.Play(1000, 16);
  Render(chip, 1);
  EXPECT_FALSE(chip.IsPlaying(0));
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 0x80);
  // A length past the end is cut to the ROM: 4 bytes, 8 nibbles.
  chip.Play(60, 100);
  Render(chip, 7);
  EXPECT_TRUE(chip.IsPlaying(0));
  Render(chip, 2);
  EXPECT_FALSE(chip.IsPlaying(0));
}

TEST_F(OkiChips, Msm5205LeftRightVolumesShowLevelsAndPan) {
  const struct {
    int first, second;
    int left_level, right_level, pan;
  } cases[] = {
      {0, 8, 64, 0, 1},     // left only
      {8, 0, 0, 64, 19},    // right only
      {4, 4, 32, 32, 10},   // equal
      {4, 12, 96, 32, 1},   // 10 - trunc(8 / 0.8), limited to 1
      {12, 10, 80, 96, 12}, // 10 - trunc(-2 / 0.8)
      {16, 1, 8, 127, 19},  // index with bit 4 shows 127
  };
  for (const auto& c : cases) {
    ssMSM5205 chip;
    chip.Init(8000, okitest::kRate, nullptr, 0);
    chip.SetVolumeLR(c.first, c.second);
    const ssChannelInfo& info = *chip.GetChannelInfo(0);
    EXPECT_EQ(info.levels[0], c.left_level) << c.first << "," << c.second;
    EXPECT_EQ(info.levels[1], c.right_level) << c.first << "," << c.second;
    EXPECT_EQ(info.pan, c.pan) << c.first << "," << c.second;
    EXPECT_EQ(chip.GetVoiceVolume(0), 1);
    EXPECT_EQ(chip.GetRightGain(0), 16 * (c.first & 15));
    EXPECT_EQ(chip.GetLeftGain(0), 16 * (c.second & 15));
  }
}

TEST_F(OkiChips, Msm5205EndCallbackRefillsThroughTheChip) {
  std::vector<uint8_t> rom(32, 0x31);
  int refills = 0;
  ssMSM5205 chip([&](ssADPCM& engine, int, uint32_t, int32_t, uint32_t) {
    if (refills == 3) return false;
    ++refills;
    static_cast<ssMSM5205&>(engine).Play(uint32_t(refills * 8), 8);
    return true;
  });
  chip.Init(okitest::kRate, okitest::kRate, rom.data(), rom.size());
  chip.SetVolume(15);
  chip.Play(0, 8);
  Render(chip, 16 * 4 + 8);
  EXPECT_EQ(refills, 3);
  EXPECT_FALSE(chip.IsPlaying(0));
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 0x80);
}

// ---- MSM6258V ----------------------------------------------------------------

TEST_F(OkiChips, Msm6258RateTableByClockSelectAndDivider) {
  const struct {
    int clock_select, divider;
    uint32_t hz;
  } cases[] = {
      {0, 0, 7800}, {0, 1, 10400}, {0, 2, 15600}, {0, 3, 3900},
      {1, 0, 3900}, {1, 1, 5200},  {1, 2, 7800},  {1, 3, 1950},
  };
  for (const auto& c : cases) {
    ssMSM6258V chip;
    chip.Init(15600, okitest::kRate);
    chip.SetClockSelect(c.clock_select | 2);  // only bit 0 counts
    chip.WriteControl(uint8_t(c.divider << 2));
    EXPECT_EQ(chip.GetRateStep(0), int32_t(uint64_t(c.hz) * 4096 / okitest::kRate))
        << c.clock_select << "," << c.divider;
    EXPECT_EQ(ssMSM6258V::RateFor(c.clock_select, c.divider), c.hz);
  }
}

TEST_F(OkiChips, Msm6258ControlPicksOutputsAndStatusEchoesIt) {
  ssMSM6258V chip;
  chip.Init(15600, okitest::kRate);
  EXPECT_EQ(chip.GetRateStep(0), 15600 * 4096 / okitest::kRate);
  EXPECT_EQ(chip.ReadStatus(), 8);
  EXPECT_EQ(chip.GetVoiceVolume(0), 256);
  chip.WriteControl(0x01);  // right off: left only, 7800 Hz
  EXPECT_EQ(chip.ReadStatus(), 0x01);
  EXPECT_EQ(chip.GetLeftGain(0), 1);
  EXPECT_EQ(chip.GetRightGain(0), 0);
  EXPECT_EQ(chip.GetRateStep(0), 7800 * 4096 / okitest::kRate);

  const std::vector<uint8_t> block(16, 0x77);
  chip.SetSampleAddress(block.data());
  chip.SetSampleLength(16);
  chip.WriteCommand(0x88);
  const ssChannelInfo& c = *chip.GetChannelInfo(0);
  EXPECT_EQ(c.status, 255);
  EXPECT_EQ(c.note, 57);
  EXPECT_EQ(c.pan, 1);
  EXPECT_EQ(c.flags, 0x8080u);
  EXPECT_EQ(c.levels[0], 127);
  EXPECT_EQ(c.levels[1], 0);
  auto out = Render(chip, 40);
  EXPECT_NE(out.left[39], 0);
  EXPECT_EQ(out.right[39], 0);
}

TEST_F(OkiChips, Msm6258CommandNeedsAnAddressAndBit4StopsWithDecay) {
  ssMSM6258V chip;
  chip.Init(15600, okitest::kRate);
  chip.WriteCommand(0x88);  // no address: nothing
  EXPECT_FALSE(chip.IsPlaying(0));
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 0);

  const std::vector<uint8_t> block(16, 0x77);
  chip.SetSampleAddress(block.data());
  chip.SetSampleLength(16);
  chip.WriteCommand(0x58);  // starts, then at once stops
  EXPECT_FALSE(chip.IsPlaying(0));
  EXPECT_TRUE(chip.IsDecaying(0));
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 255);
  Render(chip, 1);
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 0x80);
  // The address was cleared: a start needs a new one.
  chip.WriteCommand(0x88);
  EXPECT_FALSE(chip.IsPlaying(0));
}

TEST_F(OkiChips, Msm6258HostFeedsBlocksFromTheEndCallback) {
  // Low nibble first: 0x07 rises on its first nibble.
  std::vector<uint8_t> memory(64, 0x07);
  size_t next = 16;
  ssMSM6258V chip([&](ssADPCM& engine, int voice, uint32_t, int32_t, uint32_t) {
    if (next >= memory.size()) return false;
    engine.Play(voice, memory.data() + next, 16);
    next += 16;
    return true;
  });
  chip.Init(okitest::kRate, okitest::kRate);
  chip.SetSampleAddress(memory.data());
  chip.SetSampleLength(16);
  chip.WriteCommand(0x88);
  EXPECT_GT(chip.GetSignal(0), 0);
  chip.SetRate(0, okitest::kRate);
  Render(chip, 4 * 32 + 4);
  EXPECT_EQ(next, memory.size());
  EXPECT_FALSE(chip.IsPlaying(0));
  EXPECT_TRUE(chip.IsDecaying(0));  // the end glides out
}

}  // namespace

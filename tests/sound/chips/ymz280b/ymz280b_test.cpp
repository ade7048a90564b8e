// ssYMZ280B: the channel display derived from register writes, the mirror
// and its dump, the two core slots, and two chips each driving its own core.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "classic/sound/sound_core.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/ymz280b.h"
#include "tests/sound/chips/pcm_render.h"

namespace {

constexpr uint32_t kClock = 16934400;

class Ymz280bChip : public ::testing::Test {
 protected:
  void SetUp() override {
    pcmtest::UseOutputRate();
    rom_.assign(0x1000, 0x40);
  }
  static void Reg(ssYMZ280B& chip, uint8_t r, uint8_t value) {
    chip.Write(0, r);
    chip.Write(1, value);
  }
  // Voice 0 plays the whole ROM as looping 8-bit PCM.
  static void PlayVoice0(ssYMZ280B& chip) {
    Reg(chip, 0xFF, 0x80);
    Reg(chip, 0x62, 0xFF);
    Reg(chip, 0x42, 0x0F);
    Reg(chip, 0x63, 0xFF);
    Reg(chip, 0x43, 0x0F);
    Reg(chip, 0x00, 0xFF);
    Reg(chip, 0x02, 0xFF);
    Reg(chip, 0x03, 0x08);
    Reg(chip, 0x01, 0xD0);
  }
  std::vector<uint8_t> rom_;
};

TEST_F(Ymz280bChip, ChannelViewFollowsRegisterWrites) {
  ssYMZ280B chip;
  ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate, rom_.data(), uint32_t(rom_.size()), nullptr));
  EXPECT_STREQ(chip.GetChannelInfo(0)->name, "YMZ280B #0");
  EXPECT_STREQ(chip.GetChannelInfo(7)->name, "YMZ280B #7");
  EXPECT_EQ(chip.GetChannelInfo(8), nullptr);

  Reg(chip, 0x01, 0x80);
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 255);
  chip.GetChannelInfo(0)->status = 0x81;  // the view took part of the event
  Reg(chip, 0x01, 0x00);
  EXPECT_EQ(chip.GetChannelInfo(0)->status, 0x80);

  Reg(chip, 0x0E, 0x00);  // voice 3 total level
  const ssChannelInfo& v3 = *chip.GetChannelInfo(3);
  EXPECT_EQ(v3.levels[0], 127);
  EXPECT_EQ(v3.levels[1], 127);

  Reg(chip, 0x07, 0x08);  // voice 1 pan
  EXPECT_EQ(chip.GetChannelInfo(1)->pan, 10);
  Reg(chip, 0x07, 0x00);
  EXPECT_EQ(chip.GetChannelInfo(1)->pan, 2);

  // Pitch 128 in PCM mode is 440 Hz (note 57); with an ADPCM key write the
  // display drops bit 8 of the pitch.
  Reg(chip, 0x08, 0x80);
  EXPECT_EQ(chip.GetChannelInfo(2)->note, 57);
  Reg(chip, 0x09, 0x21);  // ADPCM, pitch bit 8: 0x180 shown in full once more
  EXPECT_EQ(chip.GetChannelInfo(2)->note, note_from_frequency(0x180 * 440.0 / 128));
  Reg(chip, 0x08, 0x80);  // now only the low 8 bits count
  EXPECT_EQ(chip.GetChannelInfo(2)->note, 57);
}

TEST_F(Ymz280bChip, AddressRegistersChangeOnlyTheMirrorAndDumpIsBounded) {
  ssYMZ280B chip;
  ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate, rom_.data(), uint32_t(rom_.size()), nullptr));
  const ssChannelInfo before = *chip.GetChannelInfo(0);
  Reg(chip, 0x20, 0x12);
  EXPECT_EQ(chip.GetMirror(0x20), 0x12);
  const ssChannelInfo& after = *chip.GetChannelInfo(0);
  EXPECT_EQ(after.status, before.status);
  EXPECT_EQ(after.note, before.note);
  EXPECT_EQ(after.pan, before.pan);
  EXPECT_EQ(after.levels[0], before.levels[0]);

  Reg(chip, 0xFC, 0x77);
  uint8_t dump[16] = {};
  EXPECT_EQ(chip.DumpRegisters(dump, 16, 250), 6);
  EXPECT_EQ(dump[2], 0x77);
  EXPECT_EQ(chip.DumpRegisters(dump, 16, 256), 0);
}

TEST_F(Ymz280bChip, ThirdChipIsRefusedWithoutStartingACore) {
  auto a = std::make_unique<ssYMZ280B>();
  auto b = std::make_unique<ssYMZ280B>();
  ssYMZ280B c;
  ASSERT_TRUE(a->Init(kClock, pcmtest::kRate, rom_.data(), uint32_t(rom_.size()), nullptr));
  ASSERT_TRUE(b->Init(kClock, pcmtest::kRate, rom_.data(), uint32_t(rom_.size()), nullptr));
  EXPECT_EQ(a->GetSlot(), 0);
  EXPECT_EQ(b->GetSlot(), 1);
  const size_t blocks = chip_mem_block_count(CHIP_TYPE_YMZ280B);
  EXPECT_FALSE(c.Init(kClock, pcmtest::kRate, rom_.data(), uint32_t(rom_.size()), nullptr));
  EXPECT_EQ(c.GetSlot(), -1);
  EXPECT_EQ(c.GetToken(), nullptr);
  EXPECT_EQ(chip_mem_block_count(CHIP_TYPE_YMZ280B), blocks);
  PlayVoice0(c);  // harmless: only the mirror changes
  EXPECT_EQ(c.GetMirror(0x01), 0xD0);
  EXPECT_TRUE(pcmtest::AllZero(pcmtest::RenderSplit32(c, 64).left));

  // A freed slot is taken again, and the surviving chip keeps playing.
  PlayVoice0(*b);
  a.reset();
  ssYMZ280B d;
  ASSERT_TRUE(d.Init(kClock, pcmtest::kRate, rom_.data(), uint32_t(rom_.size()), nullptr));
  EXPECT_EQ(d.GetSlot(), 0);
  EXPECT_EQ(pcmtest::RenderSplit32(*b, 64).left[63], 255 * 0x4000 / 256);
}

TEST_F(Ymz280bChip, EachChipDrivesItsOwnCore) {
  ssYMZ280B first, second;
  ASSERT_TRUE(first.Init(kClock, pcmtest::kRate, rom_.data(), uint32_t(rom_.size()), nullptr));
  ASSERT_TRUE(second.Init(kClock, pcmtest::kRate, rom_.data(), uint32_t(rom_.size()), nullptr));
  PlayVoice0(second);
  const auto one = pcmtest::RenderSplit32(first, 64);
  const auto two = pcmtest::RenderSplit32(second, 64);
  EXPECT_TRUE(pcmtest::AllZero(one.left));
  EXPECT_EQ(two.left[63], 255 * 0x4000 / 256);
  EXPECT_EQ(two.right[63], 255 * 0x4000 / 256);

  second.SetMuteMask(1);
  EXPECT_TRUE(pcmtest::AllZero(pcmtest::RenderSplit32(second, 64).left));
}

int g_irq_level = -1;
void irq(int state) { g_irq_level = state; }

TEST_F(Ymz280bChip, StatusReadComesFromTheChipsCore) {
  ssYMZ280B other, chip;
  ASSERT_TRUE(other.Init(kClock, pcmtest::kRate, rom_.data(), uint32_t(rom_.size()), nullptr));
  ASSERT_TRUE(chip.Init(kClock, pcmtest::kRate, rom_.data(), 0x100, &irq));
  Reg(chip, 0xFE, 0x01);
  Reg(chip, 0xFF, 0x90);
  Reg(chip, 0x63, 0x40);  // stop after 64 bytes
  Reg(chip, 0x00, 0xFF);
  Reg(chip, 0x01, 0xC0);
  pcmtest::RenderSplit32(chip, 200);
  EXPECT_EQ(g_irq_level, 1);
  EXPECT_EQ(other.Read(0), 0x00);
  EXPECT_EQ(chip.Read(0), 0x01);
  EXPECT_EQ(g_irq_level, 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/chips/n63701x.h"
#include "tests/sound/chips/pcm_render.h"

namespace {

using pcmtest::RenderMono16;

// clock / 1000 = 4410 bytes a second: ten output frames a step.
constexpr uint32_t kClock = 4410000;
constexpr unsigned kStep = 10;

class N63701X : public ::testing::Test {
 protected:
  void SetUp() override { pcmtest::UseOutputRate(); }
};

// Bank `bank` of the ROM: sample 1 starts at 0x10 of the bank.
std::vector<uint8_t> Rom(const std::vector<uint8_t>& stream, int bank = 0) {
  std::vector<uint8_t> rom(0x10000 * (bank + 1), 0xFF);
  const size_t base = 0x10000 * size_t(bank);
  rom[base + 0] = 0x00;
  rom[base + 1] = 0x10;
  for (size_t i = 0; i < stream.size(); ++i) rom[base + 0x10 + i] = stream[i];
  return rom;
}

template <class Memory>
std::unique_ptr<ssN63701X> Make(int type, const Memory& rom) {
  auto chip = std::make_unique<ssN63701X>(type);
  chip->Init(kClock, pcmtest::kRate, rom.data(), rom.size());
  return chip;
}

void Trigger(ssN63701X& chip, int voice, uint8_t parameter, uint8_t volume_byte) {
  const uint32_t select = uint32_t(voice) << 10;
  chip.Write(select | 0x200, parameter);
  chip.Write(select, volume_byte);
}

TEST_F(N63701X, ChannelsAndFormat) {
  auto rom = Rom({});
  auto two = Make(0, rom);
  auto one = Make(1, rom);
  EXPECT_EQ(two->GetChannelCount(), 2);
  EXPECT_EQ(one->GetChannelCount(), 1);
  EXPECT_STREQ(two->GetChannelInfo(1)->name, "DAC #1");
  EXPECT_EQ(two->GetChannelInfo(2), nullptr);
  EXPECT_EQ(two->GetOutputFormat(0), SS_OUTPUT_MONO16);
  EXPECT_EQ(two->GetStepFrames(), kStep);
  uint8_t b;
  EXPECT_EQ(two->DumpRegisters(&b, 1, 0), 0);
}

TEST_F(N63701X, StreamWithSilenceRunAndEndMark) {
  // 0x8A, then silence byte 13 (10 steps), 0x90, end.
  auto rom = Rom({0x8A, 0x00, 13, 0x90, 0xFF});
  auto chip = Make(0, rom);
  Trigger(*chip, 0, 0x01, 0xC0);  // sample 1, volume index 3
  const ssChannelInfo& c = *chip->GetChannelInfo(0);
  EXPECT_EQ(c.status, 255);
  EXPECT_EQ(c.levels[0], 100);
  EXPECT_EQ(c.levels[1], 100);
  EXPECT_TRUE(chip->IsPlaying(0));

  auto out = RenderMono16(*chip, 200);
  const int32_t first = (0x8A - 127) * 258, second = (0x90 - 127) * 258;
  for (unsigned i = 0; i < 200; ++i) {
    const unsigned step = i / kStep;
    // Step 1 reads the silence mark, steps 2-11 count it down.
    const int32_t expected = step == 0 ? first : step == 12 ? second : 0;
    ASSERT_EQ(out[i], expected) << i;
  }
  EXPECT_FALSE(chip->IsPlaying(0));
  EXPECT_EQ(c.status & 0x7F, 0);
}

TEST_F(N63701X, TriggerPicksVoiceBankAndVolume) {
  auto rom = Rom({0x90, 0x90, 0x90, 0x90, 0x90, 0x90}, 2);
  auto chip = Make(0, rom);
  Trigger(*chip, 1, 0x41, 0x40);  // voice 1, bank 2, sample 1, volume index 1
  EXPECT_FALSE(chip->IsPlaying(0));
  EXPECT_TRUE(chip->IsPlaying(1));
  EXPECT_EQ(chip->GetPosition(1), 0x10u);
  EXPECT_EQ(RenderMono16(*chip, 5)[0], (0x90 - 127) * 84);
  // Each slice starts on a step boundary: the next one takes the next byte.
  RenderMono16(*chip, 5);
  EXPECT_EQ(chip->GetPosition(1), 0x12u);

  // The one-voice chip takes every voice select as voice 0.
  auto one = Make(1, rom);
  Trigger(*one, 3, 0x41, 0x00);
  EXPECT_TRUE(one->IsPlaying(0));
  EXPECT_EQ(RenderMono16(*one, 1)[0], (0x90 - 127) * 26);
}

TEST_F(N63701X, SampleNumberZeroDoesNothing) {
  auto rom = Rom({0x90, 0xFF});
  auto chip = Make(0, rom);
  Trigger(*chip, 0, 0xE0, 0xC0);  // bank 7, sample 0
  EXPECT_FALSE(chip->IsPlaying(0));
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0);
  EXPECT_TRUE(pcmtest::AllZero(RenderMono16(*chip, 50)));
}

TEST_F(N63701X, MutedVoiceAdvancesAndBanksPastTheImageReadZero) {
  auto rom = Rom({0x90, 0x90, 0x90, 0xFF});
  auto chip = Make(0, rom);
  chip->SetMuteMask(1);
  Trigger(*chip, 0, 0x01, 0xC0);
  EXPECT_TRUE(pcmtest::AllZero(RenderMono16(*chip, 100)));
  EXPECT_FALSE(chip->IsPlaying(0));
  EXPECT_EQ(chip->GetMuteMask(), 1u);

  // Bank 5 of a one-bank image: its table and stream read as zeros, which
  // are silence runs of length 0.
  chip->SetMuteMask(0);
  Trigger(*chip, 0, 0xA3, 0xC0);
  EXPECT_TRUE(pcmtest::AllZero(RenderMono16(*chip, 1000)));
  EXPECT_EQ(chip->GetPosition(0), 200u);  // two bytes a step
}

// Random triggers: the same program plays the same samples and the ROM is
// read, never written. One voice stays within its loudest step, 127 at the
// top volume; two add up in 16 bits, as the chip does.
TEST_F(N63701X, RandomProgramsRepeatStayInScaleAndLeaveTheRomAlone) {
  pcmtest::GuardedMemory rom(0x100, 0x55);
  rom[0x20] = 0x00;  // a silence mark among the bytes
  rom.Keep();
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    auto run = [&rom, type] {
      auto chip = Make(type, rom);
      return pcmtest::RandomProgram(*chip, 400, [&](std::mt19937& rng) {
        chip->Write(rng() & 0x1FFF, uint8_t(rng()));
      });
    };
    const pcmtest::RandomRun first = run(), second = run();
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_GT(first.peak, 0);
    if (type == 1) {
      EXPECT_LE(first.peak, 127 * ssN63701X::kVolume[3]);
    }
    EXPECT_TRUE(rom.Intact());
  }
}

}  // namespace

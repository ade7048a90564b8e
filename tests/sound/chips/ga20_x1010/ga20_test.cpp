#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sound/chips/ga20.h"
#include "tests/sound/chips/pcm_render.h"

namespace {

using pcmtest::RenderStereo;

class GA20 : public ::testing::Test {
 protected:
  void SetUp() override { pcmtest::UseOutputRate(); }
};

template <class Memory>
std::unique_ptr<ssGA20> Make(const Memory& rom) {
  auto chip = std::make_unique<ssGA20>();
  chip->Init(3579545, pcmtest::kRate, rom.data(), rom.size());
  return chip;
}

// Start and end are byte addresses with bits 0-3 clear.
void Program(ssGA20& chip, int v, uint32_t start, uint32_t end, uint8_t rate, uint8_t volume) {
  const int r = 8 * v;
  chip.Write(r + 0, uint8_t(start >> 4));
  chip.Write(r + 1, uint8_t(start >> 12));
  chip.Write(r + 2, uint8_t(end >> 4));
  chip.Write(r + 3, uint8_t(end >> 12));
  chip.Write(r + 4, rate);
  chip.Write(r + 5, volume);
}

TEST_F(GA20, ChannelsAndRegisterView) {
  std::vector<uint8_t> rom(16, 0x80);
  auto chip = Make(rom);
  EXPECT_EQ(chip->GetChannelCount(), 4);
  EXPECT_STREQ(chip->GetChannelInfo(3)->name, "GA20 #3");
  EXPECT_EQ(chip->GetChannelInfo(4), nullptr);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32);
  chip->Write(29, 0x80);
  chip->Write(32, 0x11);  // no such register
  uint8_t dump[8] = {};
  EXPECT_EQ(chip->DumpRegisters(dump, 8, 58), 6);
  EXPECT_EQ(dump[0], 0x80);
  EXPECT_EQ(dump[1], 0x00);
  EXPECT_EQ(chip->DumpRegisters(dump, 8, 64), 0);
}

// Samples per second, counted on a ramp ROM from the rendered output: each
// frame shows the byte at the voice's position, and the ramp gives the
// position modulo 256.
TEST_F(GA20, RateBytePlaysItsSampleRate) {
  struct Case {
    uint8_t rate;
    double per_second;
  } cases[] = {{255, 887456.0}, {0, 3466.6}, {128, 887456.0 / 128}};
  std::vector<uint8_t> rom(1 << 20);
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i);
  std::map<int32_t, int> byte_of;  // output -> byte, at volume byte 255
  for (int b = 0; b < 256; ++b) byte_of[(246 * (b - 128)) >> 2] = b;
  ASSERT_EQ(byte_of.size(), 256u);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.rate));
    auto chip = Make(rom);
    Program(*chip, 0, 0, 0xFFFF0, c.rate, 255);
    chip->Write(6, 1);
    auto out = RenderStereo<int32_t>(*chip, pcmtest::kRate + 1);
    int64_t advanced = 0;
    for (size_t i = 1; i < out.left.size(); ++i)
      advanced += (byte_of.at(out.left[i]) - byte_of.at(out.left[i - 1])) & 0xFF;
    EXPECT_NEAR(double(advanced), c.per_second, 1.0);
    EXPECT_EQ(out.left, out.right);
  }
}

TEST_F(GA20, VolumeRateNoteAndPlayRegisters) {
  std::vector<uint8_t> rom(0x1000, 0x90);
  auto chip = Make(rom);
  struct Volume {
    uint8_t data;
    int volume;
    uint8_t level;
  } volumes[] = {{0, 0, 0}, {1, 23, 8}, {10, 128, 80}, {90, 230, 127}, {255, 246, 127}};
  for (const Volume& v : volumes) {
    chip->Write(8 + 5, v.data);
    EXPECT_EQ(chip->GetVoiceVolume(1), v.volume) << int(v.data);
    EXPECT_EQ(chip->GetChannelInfo(1)->levels[0], v.level) << int(v.data);
  }
  struct Rate {
    uint8_t data;
    uint32_t step;
    uint8_t note;  // (step >> 17) mod 132
  } rates[] = {{255, 21101248, 28}, {254, 10550624, 80}, {250, 3516874, 26}, {0, 82426, 0}};
  for (const Rate& r : rates) {
    chip->Write(8 + 4, r.data);
    EXPECT_EQ(chip->GetStep(1), r.step) << int(r.data);
    EXPECT_EQ(chip->GetChannelInfo(1)->note, r.note) << int(r.data);
  }

  Program(*chip, 1, 0x100, 0x800, 200, 50);
  EXPECT_EQ(chip->Read(15), 0);
  chip->Write(14, 1);
  EXPECT_TRUE(chip->IsPlaying(1));
  EXPECT_EQ(chip->GetPosition(1), 0x100u);
  EXPECT_EQ(chip->Read(15), 1);
  EXPECT_EQ(chip->Read(14), 0);  // only register 7 reads back
  EXPECT_EQ(chip->GetChannelInfo(1)->status, 255);
  EXPECT_NE(RenderStereo<int32_t>(*chip, 4).left[3], 0);

  // A play write of 0 stops the voice at once and shows it off.
  chip->Write(14, 0);
  EXPECT_FALSE(chip->IsPlaying(1));
  EXPECT_EQ(chip->Read(15), 0);
  EXPECT_EQ(chip->GetChannelInfo(1)->status & 0x7F, 0);
  EXPECT_TRUE(pcmtest::AllZero(RenderStereo<int32_t>(*chip, 4).left));
}

TEST_F(GA20, VoiceEndsOncePastEndLessThirtyTwo) {
  struct Case {
    size_t rom_size;
    uint32_t start, end;
    uint32_t limit;  // first position at which the voice no longer plays
  } cases[] = {
      {0x1000, 0x100, 0x200, 0x1E0},
      {0x1000, 0x100, 0xFFFF0, 0x1000},  // the end of the image comes first
      {0x1000, 0x100, 0x010, 0x000},     // end - 32 lies before the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    std::vector<uint8_t> rom(c.rom_size, 0xA0);
    auto chip = Make(rom);
    Program(*chip, 2, c.start, c.end, 255, 255);
    chip->Write(16 + 6, 1);
    uint32_t before = chip->GetPosition(2);
    int frames = 0;
    while (chip->IsPlaying(2) && frames < 100000) {
      before = chip->GetPosition(2);
      RenderStereo<int32_t>(*chip, 1);
      ++frames;
    }
    EXPECT_FALSE(chip->IsPlaying(2));
    EXPECT_GE(chip->GetPosition(2), c.limit);
    if (frames > 1) {
      EXPECT_LT(before, c.limit);
    }
    // The end of a sample leaves the display alone.
    EXPECT_EQ(chip->GetChannelInfo(2)->status, 255);
  }
}

TEST_F(GA20, VoicesMixAndMutedVoicesAdvance) {
  std::vector<uint8_t> rom(0x10000, 0x80);
  std::fill(rom.begin() + 0x1000, rom.begin() + 0x2000, 0x90);
  std::fill(rom.begin() + 0x2000, rom.begin() + 0x3000, 0x60);
  auto chip = Make(rom);
  Program(*chip, 0, 0x1000, 0x2000, 0, 10);
  Program(*chip, 3, 0x2000, 0x3000, 0, 255);
  chip->Write(6, 1);
  chip->Write(24 + 6, 1);
  auto out = RenderStereo<int32_t>(*chip, 8);
  EXPECT_EQ(out.left[5], (128 * 16 + 246 * -32) >> 2);
  chip->SetMuteMask(1 << 3);
  const uint32_t position = chip->GetPosition(3);
  out = RenderStereo<int32_t>(*chip, 200);
  EXPECT_EQ(out.left[5], (128 * 16) >> 2);
  EXPECT_GT(chip->GetPosition(3), position);
}

// Random writes: the same program plays the same samples, the four voices
// stay within what they reach together (each 8-bit step of 128 at the top
// volume, 255 x 256 / 265 = 246, the sum divided by 4), and the ROM is read,
// never written. The ROM spans the 20-bit address space, so that random
// start addresses play.
TEST_F(GA20, RandomProgramsRepeatStayInScaleAndLeaveTheRomAlone) {
  pcmtest::GuardedMemory rom(0x100000, 0x55);
  auto run = [&rom] {
    auto chip = Make(rom);
    return pcmtest::RandomProgram(*chip, 400, [&](std::mt19937& rng) {
      chip->Write(int(rng() & 0x3F), uint8_t(rng()));
    });
  };
  const pcmtest::RandomRun first = run(), second = run();
  EXPECT_EQ(first.hash, second.hash);
  EXPECT_GT(first.peak, 0);
  EXPECT_LE(first.peak, (4 * 128 * 246) >> 2);
  EXPECT_TRUE(rom.Intact());
}

}  // namespace

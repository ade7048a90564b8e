#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/chips/c140.h"
#include "tests/sound/chips/pcm_render.h"

namespace {

using pcmtest::RenderStereo;

class C140 : public ::testing::Test {
 protected:
  void SetUp() override { pcmtest::UseOutputRate(); }
};

// Base rate equal to the output rate: frequency 0x8000 reads one sample per
// frame with no fraction left, so frame n shows the sample read at n - 1.
constexpr int kOneToOneRate = pcmtest::kRate;
constexpr uint32_t kOneSamplePerFrame = 0x8000;
// Volume byte 3 scales by 3 x 32 / 24 = 4, which the linear path's >> 2
// takes back: the output is the sample itself.
constexpr uint8_t kUnityLinear = 3;

struct VoiceSetup {
  uint32_t frequency = kOneSamplePerFrame;
  uint8_t bank = 0;
  uint16_t start = 0, end = 0, loop = 0;
  uint8_t volume = kUnityLinear;
};

// Writes voice v's registers as the sound program does (volume bytes at
// offsets 0 and 1, big-endian words) and then the mode byte.
void Program(ssC140& chip, int v, const VoiceSetup& s, uint8_t mode) {
  const uint32_t r = 16 * v;
  chip.Write(r + 0, s.volume);
  chip.Write(r + 1, s.volume);
  chip.Write(r + 2, uint8_t(s.frequency >> 8));
  chip.Write(r + 3, uint8_t(s.frequency));
  chip.Write(r + 4, s.bank);
  chip.Write(r + 6, uint8_t(s.start >> 8));
  chip.Write(r + 7, uint8_t(s.start));
  chip.Write(r + 8, uint8_t(s.end >> 8));
  chip.Write(r + 9, uint8_t(s.end));
  chip.Write(r + 10, uint8_t(s.loop >> 8));
  chip.Write(r + 11, uint8_t(s.loop));
  chip.Write(r + 5, mode);
}

template <class Memory>
std::unique_ptr<ssC140> Make(int type, const Memory& memory,
                             int base_rate = kOneToOneRate) {
  auto chip = std::make_unique<ssC140>(type);
  chip->Init(base_rate, pcmtest::kRate, memory.data(), memory.size());
  return chip;
}

TEST_F(C140, ChannelsAndRegisterView) {
  std::vector<uint8_t> mem(16);
  auto c140 = Make(ssC140::kC140Linear19, mem);
  auto c219 = Make(ssC140::kC219, mem);
  EXPECT_EQ(c140->GetName(), "C140");
  EXPECT_EQ(c219->GetName(), "C219");
  EXPECT_EQ(c140->GetChannelCount(), 24);
  EXPECT_EQ(c219->GetChannelCount(), 16);
  EXPECT_STREQ(c140->GetChannelInfo(0)->name, "C140 #0");
  EXPECT_STREQ(c140->GetChannelInfo(23)->name, "C140 #23");
  EXPECT_EQ(c140->GetChannelInfo(24), nullptr);
  EXPECT_STREQ(c219->GetChannelInfo(15)->name, "C219 #15");
  EXPECT_EQ(c219->GetChannelInfo(16), nullptr);
  EXPECT_EQ(c140->GetOutputFormat(0), SS_OUTPUT_STEREO32);

  c140->Write(0x17E, 0xAB);
  c140->Write(0x3FF, 0xCD);  // taken modulo 512: stored at 0x1FF
  EXPECT_EQ(c140->Read(0x1FF), 0xCD);
  uint8_t dump[8] = {};
  EXPECT_EQ(c140->DumpRegisters(dump, 8, 0x17E), 2);  // the view shows 384 bytes
  EXPECT_EQ(dump[0], 0xAB);
  EXPECT_EQ(c140->DumpRegisters(dump, 8, 384), 0);
}

TEST_F(C140, ZeroFrequencyIsSilentAndHoldsThenPlaysFromStart) {
  std::vector<uint8_t> mem(0x400, 0);
  const int8_t samples[] = {10, -20, 30, -40, 50, -60};
  for (int i = 0; i < 6; ++i) mem[0x100 + i] = uint8_t(samples[i]);
  auto chip = Make(ssC140::kC140Linear19, mem);
  VoiceSetup s;
  s.frequency = 0;
  s.start = 0x100;
  s.end = 0x200;
  Program(*chip, 0, s, ssC140::kModeKeyOn);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);

  auto out = RenderStereo<int32_t>(*chip, 50);
  EXPECT_TRUE(pcmtest::AllZero(out.left));
  EXPECT_TRUE(pcmtest::AllZero(out.right));
  EXPECT_TRUE(chip->IsPlaying(0));
  EXPECT_EQ(chip->GetPosition(0), 0);

  chip->Write(2, uint8_t(kOneSamplePerFrame >> 8));
  out = RenderStereo<int32_t>(*chip, 6);
  const std::vector<int32_t> expected = {0, 10, -20, 30, -40, 50};
  EXPECT_EQ(out.left, expected);
  EXPECT_EQ(out.right, expected);
  EXPECT_EQ(chip->GetPosition(0), 6);
}

TEST_F(C140, ModeWriteWithoutKeySilencesAtOnce) {
  std::vector<uint8_t> mem(0x400, 0x20);
  auto chip = Make(ssC140::kC140Linear19, mem);
  VoiceSetup s;
  s.end = 0x300;
  Program(*chip, 3, s, ssC140::kModeKeyOn | ssC140::kModeLoop);
  EXPECT_NE(RenderStereo<int32_t>(*chip, 8).left[7], 0);

  chip->Write(16 * 3 + 5, ssC140::kModeLoop);
  EXPECT_FALSE(chip->IsPlaying(3));
  EXPECT_EQ(chip->GetChannelInfo(3)->status & 0x7F, 0);
  EXPECT_TRUE(pcmtest::AllZero(RenderStereo<int32_t>(*chip, 8).left));
}

TEST_F(C140, MutedVoiceKeepsAdvancing) {
  std::vector<uint8_t> mem(0x400, 0x20);
  auto chip = Make(ssC140::kC140Linear19, mem);
  VoiceSetup s;
  s.end = 0x300;
  Program(*chip, 1, s, ssC140::kModeKeyOn);
  chip->SetMuteMask(1 << 1);
  EXPECT_TRUE(pcmtest::AllZero(RenderStereo<int32_t>(*chip, 40).left));
  EXPECT_EQ(chip->GetPosition(1), 40);
}

// Samples 10, 20, 30, 40 from 0x100; end 0x104, loop 0x102. Frame n shows
// the sample read at frame n - 1.
TEST_F(C140, EndOfSampleLoopsOrStopsByMode) {
  struct Case {
    int type;
    uint8_t mode;
    std::vector<int32_t> shown;  // volume-free sample values shown
    bool playing;
  } cases[] = {
      // Bit 4 loops from loop - start.
      {ssC140::kC140Linear19, 0x90, {0, 10, 20, 30, 40, 30, 40, 30, 40, 30}, true},
      // On the C140 bit 2 loops as well on linear samples...
      {ssC140::kC140Linear19, 0x84, {0, 10, 20, 30, 40, 30, 40, 30, 40, 30}, true},
      // ...but not on compressed ones.
      {ssC140::kC140Linear19, 0x8C, {}, false},
      {ssC140::kC140Linear19, 0x80, {0, 10, 20, 30, 0, 0, 0, 0, 0, 0}, false},
  };
  std::vector<uint8_t> mem(0x400, 0);
  mem[0x100] = 10, mem[0x101] = 20, mem[0x102] = 30, mem[0x103] = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    auto chip = Make(c.type, mem);
    VoiceSetup s;
    s.start = 0x100;
    s.end = 0x104;
    s.loop = 0x102;
    Program(*chip, 0, s, c.mode);
    auto out = RenderStereo<int32_t>(*chip, 10);
    if (!c.shown.empty()) {
      EXPECT_EQ(out.left, c.shown);
    }
    EXPECT_EQ(chip->IsPlaying(0), c.playing);
    if (c.playing) {
      EXPECT_EQ(chip->GetPosition(0), 4);
    } else {
      EXPECT_EQ(chip->GetChannelInfo(0)->status & 0x7F, 0);
    }
  }
}

TEST_F(C140, CompressedBytesExpandBySegmentTable) {
  struct Case {
    uint8_t byte;
    int32_t value;
  } cases[] = {
      {0x00, 0},     {0x01, 16},  {0x09, 18},      {0x0F, 2160},  {0x7F, 3952},
      {0xFF, -2160}, {0xF9, -18}, {0x80, -16},     {0x87, -4080},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ssC140::ExpandCompressed(int8_t(c.byte)), c.value) << int(c.byte);

  // Rendered: volume byte 96 scales by 128, which the compressed path's
  // >> 7 takes back.
  std::vector<uint8_t> mem(0x100, 0);
  for (int i = 0; i < 9; ++i) mem[0x10 + i] = cases[i].byte;
  auto chip = Make(ssC140::kC140Linear19, mem);
  VoiceSetup s;
  s.start = 0x10;
  s.end = 0x40;
  s.volume = 96;
  Program(*chip, 0, s, ssC140::kModeKeyOn | ssC140::kModeCompressed);
  auto out = RenderStereo<int32_t>(*chip, 10);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out.left[i + 1], cases[i].value) << i;
}

TEST_F(C140, AddressLayouts) {
  struct Case {
    int type;
    uint32_t bank, start, group;
    uint64_t address;
  } cases[] = {
      {ssC140::kC140Linear19, 0x01, 0x2345, 0, 0x12345},
      {ssC140::kC140Linear19, 0x08, 0x0001, 0, 0x00001},   // bit 19 dropped
      {ssC140::kC140Linear19, 0x10, 0x0000, 0, 0x00000},   // bit 20 dropped
      {ssC140::kC140Linear19, 0x20, 0x0000, 0, 0x80000},   // bit 21 -> 19
      {ssC140::kC140Linear20, 0x10, 0x0000, 0, 0x80000},   // bit 20 -> 19
      {ssC140::kC140Linear20, 0x20, 0x0000, 0, 0x100000},  // bit 21 -> 20
      {ssC140::kC140Linear20, 0x37, 0xFFFF, 0, 0x1FFFFF},
      {ssC140::kC140Swapped, 0x03, 0x4567, 0, 0x34567},    // bits 0-17 kept
      {ssC140::kC140Swapped, 0x04, 0x0000, 0, 0x80000},    // bit 18 -> 19
      {ssC140::kC140Swapped, 0x08, 0x0000, 0, 0x00000},    // bit 19 dropped
      {ssC140::kC140Swapped, 0x10, 0x0000, 0, 0x40000},    // bit 20 -> 18
      {ssC140::kC140Swapped, 0x20, 0x0000, 0, 0x100000},   // bit 21 -> 20
      {ssC140::kC219, 0x01, 0x0010, 0, 0x10010},
      {ssC140::kC219, 0x01, 0x0010, 3, 0x70010},  // + 0x20000 per group bank step
      {ssC140::kC219, 0x00, 0x0000, 6, 0x40000},  // two bits only
  };
  for (const Case& c : cases)
    EXPECT_EQ(ssC140::FormAddress(c.type, c.bank, c.start, c.group), c.address)
        << c.type << " " << c.bank << " " << c.start;

  // A voice reads from the address its layout forms.
  std::vector<uint8_t> mem(0x200000, 0);
  mem[0x40000 + 0x20] = 77;
  auto chip = Make(ssC140::kC140Swapped, mem);
  VoiceSetup s;
  s.bank = 0x10;
  s.start = 0x20;
  s.end = 0x30;
  Program(*chip, 5, s, ssC140::kModeKeyOn);
  EXPECT_EQ(chip->SampleBase(5), 0x40020u);
  EXPECT_EQ(RenderStereo<int32_t>(*chip, 2).left[1], 77);
}

TEST_F(C140, C219GroupBanksAreWrittenEightBytesHigher) {
  struct Case {
    uint32_t written, stored;
    int first_voice;  // of the four voices it banks
  } cases[] = {{0x1F9, 0x1F1, 4}, {0x1FB, 0x1F3, 8}, {0x1FD, 0x1F5, 12}, {0x1FF, 0x1F7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::vector<uint8_t> mem(16);
    auto chip = Make(ssC140::kC219, mem);
    chip->Write(c.written, 2);
    EXPECT_EQ(chip->Read(c.stored), 2);
    EXPECT_EQ(chip->Read(c.written), 0);  // reads take the address as given
    for (int v = 0; v < 16; ++v) {
      Program(*chip, v, VoiceSetup{}, ssC140::kModeKeyOn);
      const bool in_group = v >= c.first_voice && v < c.first_voice + 4;
      EXPECT_EQ(chip->SampleBase(v), in_group ? 0x40000u : 0u) << v;
    }
  }
}

TEST_F(C140, C219VolumesSwapAndWordAddresses) {
  std::vector<uint8_t> mem(0x400, 0);
  // Word-addressed start 0x80 is byte 0x100; the bytes of each word are
  // swapped, and bit 0 of the mode makes them sign-magnitude.
  const uint8_t bytes[] = {0x05, 0x85, 0x7F, 0xFF, 0x00, 0x00};
  for (int i = 0; i < 6; ++i) mem[0x100 + i] = bytes[i];
  auto chip = Make(ssC140::kC219, mem);
  VoiceSetup s;
  s.start = 0x80;
  s.end = 0x83;
  s.volume = 0;
  Program(*chip, 0, s, ssC140::kModeKeyOn | ssC140::kModeSignMagnitude);
  chip->Write(0, kUnityLinear);  // register 0 is the left volume on the C219
  EXPECT_EQ(chip->Read(0), 0);   // read back without the swap
  EXPECT_EQ(chip->Read(1), kUnityLinear);
  const ssChannelInfo& c = *chip->GetChannelInfo(0);
  EXPECT_EQ(c.levels[0], kUnityLinear);
  EXPECT_EQ(c.levels[1], 0);
  EXPECT_EQ(c.pan, 10);  // (0 - 3) / 8 truncates to 0

  auto out = RenderStereo<int32_t>(*chip, 7);
  EXPECT_EQ(out.left, (std::vector<int32_t>{0, -5, 5, -127, 127, 0, 0}));
  EXPECT_TRUE(pcmtest::AllZero(out.right));
  EXPECT_FALSE(chip->IsPlaying(0));  // end 0x83 words = 6 bytes
}

TEST_F(C140, C219InvertedNoiseLoopsForever) {
  std::vector<uint8_t> mem(0x10, 0);
  auto chip = Make(ssC140::kC219, mem);
  VoiceSetup s;
  s.end = 2;
  Program(*chip, 2, s, ssC140::kModeKeyOn | ssC140::kModeLoopOrNoise | ssC140::kModeInvert);
  auto out = RenderStereo<int32_t>(*chip, 20000);
  EXPECT_TRUE(chip->IsPlaying(2));
  // The 16-bit register from 0x1234: shifted right, 0xFFF6 fed in when a 1
  // falls out; the sample is its high byte, negated.
  uint16_t reg = 0x1234;
  int32_t previous = 0;
  int mismatches = 0, positive = 0, negative = 0;
  for (size_t i = 0; i < out.left.size(); ++i) {
    mismatches += out.left[i] != previous;
    positive += out.left[i] > 0;
    negative += out.left[i] < 0;
    reg = (reg & 1) ? uint16_t((reg >> 1) ^ 0xFFF6) : uint16_t(reg >> 1);
    previous = -(int16_t(reg) >> 8);
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(positive, 5000);
  EXPECT_GT(negative, 5000);
}

TEST_F(C140, ReadsOutsideTheImageGiveSilence) {
  // Bank 7 lies far beyond a 4 KB image; the loop runs before the start.
  std::vector<uint8_t> mem(0x1000, 0x40);
  auto chip = Make(ssC140::kC140Linear19, mem);
  VoiceSetup far;
  far.bank = 7;
  far.end = 0xFFFF;
  Program(*chip, 0, far, ssC140::kModeKeyOn);
  VoiceSetup before;
  before.start = 0x0F00;
  before.end = 0x0F02;
  before.loop = 0x0000;
  before.bank = 0x20;  // forms 0x80F00, outside too
  Program(*chip, 1, before, ssC140::kModeKeyOn | ssC140::kModeLoop);
  auto out = RenderStereo<int32_t>(*chip, 2000);
  EXPECT_TRUE(pcmtest::AllZero(out.left));
  EXPECT_TRUE(chip->IsPlaying(0));
  EXPECT_LT(chip->GetPosition(1), 0);  // looped to loop - start
}

TEST_F(C140, NoteFollowsFrequency) {
  struct Case {
    uint32_t f;
    uint8_t note;
  } cases[] = {{6432, 57}, {0, 0}, {12864, 69}, {3216, 45}, {100, 0}, {65535, 97}};
  std::vector<uint8_t> mem(16);
  auto chip = Make(ssC140::kC140Linear19, mem);
  for (const Case& c : cases) {
    EXPECT_EQ(namco_pcm_note(c.f), c.note) << c.f;
    chip->Write(0x12, uint8_t(c.f >> 8));
    chip->Write(0x13, uint8_t(c.f));
    EXPECT_EQ(chip->GetChannelInfo(1)->note, c.note) << c.f;
  }
}

TEST_F(C140, VolumeBytesShowPanAndLevels) {
  std::vector<uint8_t> mem(16);
  auto chip = Make(ssC140::kC140Linear19, mem);
  chip->Write(0, 0x10);  // right
  chip->Write(1, 0x90);  // left, shown as 127
  const ssChannelInfo& c = *chip->GetChannelInfo(0);
  EXPECT_EQ(c.pan, 1);  // 10 + clamp((16 - 144) / 8 = -16)
  EXPECT_EQ(c.levels[0], 127);
  EXPECT_EQ(c.levels[1], 0x10);
  chip->Write(0, 0x80);
  EXPECT_EQ(c.pan, 8);  // 10 + (128 - 144) / 8
  EXPECT_EQ(c.levels[1], 127);
  EXPECT_EQ(c.status, 0);  // not keyed: no key-on event
}

// Random writes in every address layout: the same program plays the same
// samples, the 24 voices stay within their full scale, and the image is
// read, never written.
TEST_F(C140, RandomProgramsRepeatStayInScaleAndLeaveTheImageAlone) {
  for (int type : {0, 1, 2, 3}) {
    SCOPED_TRACE(type);
    pcmtest::GuardedMemory mem(0x1000, 0x55);
    auto run = [&mem, type] {
      auto chip = Make(type, mem);
      return pcmtest::RandomProgram(*chip, 400, [&](std::mt19937& rng) {
        chip->Write(rng() & 0x1FF, uint8_t(rng()));
      });
    };
    const pcmtest::RandomRun first = run(), second = run();
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_GT(first.peak, 0);
    EXPECT_LE(first.peak, 24 * 32768);
    EXPECT_TRUE(mem.Intact());
  }
}

}  // namespace

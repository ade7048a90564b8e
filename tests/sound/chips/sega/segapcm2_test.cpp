/*
 * Builds small sample ROMs in memory and checks how ssSEGAPCM2 plays them: gain tables, slot
 * selection, envelopes, loops, pitch, modulation and banking. A test describes a sound in a
 * Sample, PutHeader stores it as a 12-byte header at the front of the ROM, and Make hands a copy
 * to a new chip and initialises it. KeyOn then sends a Note through Reg, which goes through slot
 * select, register index and data write, and RenderSides returns both sides. Headers have to be in
 * place before Make, because later changes to the test's own ROM do not reach the chip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/chips/segapcm2.h"
#include "tests/sound/chips/sample_player_util.h"
#include "tests/sound/chips/signal.h"

namespace {

using playertest::RenderSides;

constexpr uint32_t kChipRate = 44100;  // equal to the output rate: F 0, octave 0 plays a sample a frame
// 256 headers of 12 bytes end at 0xC00, so data from here on cannot overlap them.
constexpr int kData = 0x1000;          // sample data after the 256 headers
constexpr int kDc = 0x40;              // a sample byte of +64

// One sound as its header describes it. The defaults give a note that sounds at full level until
// key off, so a test changes only the fields it is about.
struct Sample {
  uint32_t start = kData;
  // Loop and end count samples from start. A loop equal to end means that the sample does not
  // loop.
  uint16_t loop = 0;
  // Playback goes back to loop on reaching this position, so with loop 0 the samples 0 to 63
  // repeat.
  uint16_t end = 64;
  // Rate in bits 3 to 5 and depth in bits 0 to 2: 0x3F is rate 7 with depth 7, and 0x38 is rate 7
  // with depth 0.
  uint8_t pitch_lfo = 0;
  uint8_t level1_attack = 0xF0;  // first level 15
  uint8_t level2_decay = 0xF0;   // second level 15, decay held
  // The low nibble is the release index; 15 fades to silence in 0.0007 s.
  uint8_t release = 0x0F;
  uint8_t amplitude_lfo = 0;
};

// Writes header n with its multi-byte values high byte first. The ROM must reach at least 12 x (n
// + 1) bytes.
void PutHeader(std::vector<uint8_t>& rom, int n, const Sample& s) {
  uint8_t* h = rom.data() + 12 * n;
  // The header holds the end inverted: 64 is stored as 0xFFBF.
  const uint16_t end = uint16_t(0xFFFF - s.end);
  const uint8_t bytes[12] = {uint8_t(s.start >> 16), uint8_t(s.start >> 8), uint8_t(s.start),
                             uint8_t(s.loop >> 8),   uint8_t(s.loop),       uint8_t(end >> 8),
                             uint8_t(end),           s.pitch_lfo,           s.level1_attack,
                             s.level2_decay,         s.release,             s.amplitude_lfo};
  std::copy(bytes, bytes + 12, h);
}

// Only header 0 is filled in; the others stay zero until a test puts them there. size must be at
// least kData.
std::vector<uint8_t> RomWith(const Sample& s, uint8_t fill = kDc, size_t size = 0x2000) {
  std::vector<uint8_t> rom(size, 0);
  std::fill(rom.begin() + kData, rom.end(), fill);
  PutHeader(rom, 0, s);
  return rom;
}

// The chip with its own copy of the sample ROM.
struct OwnedChip : ssSEGAPCM2 {
  // This member is built after the ssSEGAPCM2 base, so the image can be handed to the chip only by
  // a later call to Init.
  std::vector<uint8_t> rom;
  OwnedChip(std::vector<uint8_t> image, int type) : ssSEGAPCM2(type), rom(std::move(image)) {}
};

std::unique_ptr<OwnedChip> Make(std::vector<uint8_t> rom, int type = 0) {
  playertest::UseOutputRate();
  auto chip = std::make_unique<OwnedChip>(std::move(rom), type);
  // Init gets the chip's own copy, since the parameter has been moved from. The check is EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(chip->Init(kChipRate, playertest::kRate, chip->rom.data(), chip->rom.size()));
  return chip;
}

// Slot codes skip every eighth value.
void Reg(ssSEGAPCM2& chip, int slot, int reg, uint8_t value) {
  // Slot 6 has code 6, slot 7 has code 8 and slot 27 has code 27 + 3 = 30.
  chip.SelectChannel(uint8_t(slot + slot / 7));
  chip.SetRegisterIndex(uint8_t(reg));
  chip.WriteData(value);
}

// The defaults mean sample 0, centred, at its plain pitch and without attenuation.
struct Note {
  int sample = 0;
  uint8_t pan = 0;
  int f = 0;
  int octave = 0;
  uint8_t total_level = 0;
};

// Reg sets the index for each write, which matters after register 1: writing the sample number
// moves the index to 7. The key bit goes last, when the other registers are ready.
void KeyOn(ssSEGAPCM2& chip, int slot, const Note& n = Note{}) {
  Reg(chip, slot, 0, n.pan);
  Reg(chip, slot, 1, uint8_t(n.sample));
  Reg(chip, slot, 2, uint8_t(n.f));
  // The high nibble is the octave plus one and the low nibble the top four bits of F. F 256 in
  // octave 1 gives 0x21, and octave -2 wraps to nibble 15.
  Reg(chip, slot, 3, uint8_t(((n.octave + 1) << 4) | ((n.f >> 8) & 15)));
  // The total level sits in the upper seven bits.
  Reg(chip, slot, 5, uint8_t(n.total_level << 1));
  Reg(chip, slot, 4, 0x80);
}

TEST(SegaPcm2, TablesAndChannels) {
  auto chip = Make(RomWith(Sample{}));
  struct {
    int k, gain;
  } tl[] = {{0, 256}, {1, 244}, {2, 233}, {3, 222}, {10, 161}, {126, 0}, {127, 0}};
  for (const auto& c : tl) EXPECT_EQ(ssSEGAPCM2::TotalLevelGain(c.k), c.gain) << c.k;
  // The values follow 256 x sqrt(i / 32), cut to a whole number: index 8 gives 128 and index 15
  // gives 175.
  const int pan_gain[16] = {0, 45, 64, 78, 90, 101, 110, 119, 128, 135, 143, 150, 156, 163, 169, 175};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(chip->PanGain(i), pan_gain[i]) << i;
  auto type1 = Make(RomWith(Sample{}), 1);
  // Type 1 has the same gain at each index, so pan does not move its sound.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(type1->PanGain(i), 128) << i;

  struct {
    int i, value;
  } pitch_triangle[] = {{0, 0}, {63, 126}, {64, 127}, {127, 1}, {128, 0}, {191, -126}, {192, -127}, {255, -1}},
    amplitude_triangle[] = {{0, 255}, {127, 1}, {128, 0}, {255, 254}};
  for (const auto& c : pitch_triangle) EXPECT_EQ(ssSEGAPCM2::PitchTriangle(c.i), c.value) << c.i;
  for (const auto& c : amplitude_triangle) EXPECT_EQ(ssSEGAPCM2::AmplitudeTriangle(c.i), c.value) << c.i;
  // Pitch rows: 2^(v x depth / 128 / 1200) x 256; amplitude rows:
  // 10^(-v x depth / 256 / 20) x 256.
  struct {
    int depth, v, value;
  } pitch_row[] = {{7, 127, 267}, {7, -128, 244}, {7, 64, 261}, {0, 127, 256}},
    amplitude_row[] = {{7, 255, 16}, {7, 128, 64}, {3, 128, 234}, {1, 255, 244}, {7, 0, 256}, {0, 255, 256}};
  for (const auto& c : pitch_row) EXPECT_EQ(ssSEGAPCM2::PitchLfoRow(c.depth, c.v), c.value) << c.depth << " " << c.v;
  for (const auto& c : amplitude_row)
    EXPECT_EQ(ssSEGAPCM2::AmplitudeLfoRow(c.depth, c.v), c.value) << c.depth << " " << c.v;

  EXPECT_EQ(chip->GetChannelCount(), 28);
  EXPECT_EQ(chip->GetChannelInfo(28), nullptr);
  EXPECT_STREQ(chip->GetChannelInfo(27)->name, "SEGA 315-5560 #27");
  uint8_t image[16];
  // 28 slots of 16 registers make 448 bytes, so 8 remain from offset 440.
  EXPECT_EQ(chip->DumpRegisters(image, 16, 440), 8);
  EXPECT_EQ(chip->DumpRegisters(image, 16, 448), 0);
}

TEST(SegaPcm2, SelectChannelSkipsEveryEighthCode) {
  auto chip = Make(RomWith(Sample{}));
  struct {
    uint8_t code;
    int slot;
  } cases[] = {{7, 5}, {15, 5}, {23, 5}, {31, 5}, {8, 7}, {14, 13}, {0x1E, 27}, {0x23, 3}, {16, 14}};
  for (const auto& c : cases) {
    // Slot 5 is selected first, so a code that is ignored leaves a 5 that can be told apart.
    chip->SelectChannel(5);
    chip->SelectChannel(c.code);
    EXPECT_EQ(chip->GetCurrentSlot(), c.slot) << int(c.code);
  }
}

TEST(SegaPcm2, SampleWriteLoadsTheLfoBytesAndLeavesTheIndexAt7) {
  Sample s;
  s.pitch_lfo = 0x0A;
  s.amplitude_lfo = 0x13;
  auto rom = RomWith(s);
  PutHeader(rom, 9, s);
  auto chip = Make(rom);
  // Writing a sample number copies that header's two LFO bytes into registers 6 and 7.
  Reg(*chip, 12, 1, 9);
  EXPECT_EQ(chip->GetRegisterIndex(), 7);
  EXPECT_EQ(chip->GetRegister(12, 1), 9);
  EXPECT_EQ(chip->GetRegister(12, 6), 0x0A);
  EXPECT_EQ(chip->GetRegister(12, 7), 0x13);
  // No index is set here on purpose: the write must land in register 7, where the sample write
  // left the index.
  chip->WriteData(0x05);
  EXPECT_EQ(chip->GetRegister(12, 7), 0x05);
  EXPECT_EQ(chip->GetRegister(12, 1), 9);
  // Indexes 8-15 are only stored; larger ones go nowhere.
  chip->SetRegisterIndex(15);
  chip->WriteData(0x77);
  EXPECT_EQ(chip->GetRegister(12, 15), 0x77);
  chip->SetRegisterIndex(16);
  chip->WriteData(0x66);
  // In a flat array of 16 registers per slot, index 16 of slot 12 would be register 0 of slot 13,
  // so this is where a stray write would show.
  EXPECT_EQ(chip->GetRegister(13, 0), 0);
}

TEST(SegaPcm2, PanMinus8SilencesTheSlotAndShowsPan0) {
  struct Case {
    int type;
    uint8_t pan;
    uint8_t shown;
    int32_t left, right;  // 64 x pan gain at full level and total level
  } cases[] = {
      {0, 0x00, 10, 64 * 119, 64 * 119}, {0, 0x70, 19, 0, 64 * 169},   {0, 0x90, 1, 64 * 169, 0},
      {0, 0xF0, 9, 64 * 128, 64 * 110},  {0, 0xF1, 10, 64 * 119, 64 * 119}, {0, 0x80, 0, 0, 0},
      {1, 0x70, 10, 64 * 128, 64 * 128}, {1, 0x80, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto chip = Make(RomWith(Sample{}), c.type);
    Note n;
    n.pan = c.pan;
    KeyOn(*chip, 4, n);
    EXPECT_EQ(chip->GetChannelInfo(4)->pan, c.shown) << c.type << " " << int(c.pan);
    const auto out = RenderSides(*chip, 8);
    EXPECT_EQ(out.left[4], c.left) << c.type << " " << int(c.pan);
    EXPECT_EQ(out.right[4], c.right) << c.type << " " << int(c.pan);
  }
}

TEST(SegaPcm2, TotalLevelScalesTheSlotAndItsMeters) {
  auto chip = Make(RomWith(Sample{}));
  Note n;
  n.total_level = 10;  // 256 x 10^-0.2 = 161
  KeyOn(*chip, 0, n);
  // 161 x 119 = 19159, and >> 8 gives 74.
  EXPECT_EQ(chip->GetChannelInfo(0)->levels[0], (161 * 119) >> 8);
  EXPECT_EQ(chip->GetChannelInfo(0)->levels[1], (161 * 119) >> 8);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
  const auto out = RenderSides(*chip, 4);
  // The factors are envelope 256, sample 64, total level 161 and pan 119. Dividing once at the end
  // gives 4789.
  EXPECT_EQ(out.left[2], 256 * 64 * 161 * 119 / 65536);
  // A hard-right pan shows the right meter only, at most 127.
  Reg(*chip, 0, 0, 0x70);
  Reg(*chip, 0, 5, 0);
  EXPECT_EQ(chip->GetChannelInfo(0)->levels[0], 0);
  // The right gain is 169, above the meter's top.
  EXPECT_EQ(chip->GetChannelInfo(0)->levels[1], 127);
}

TEST(SegaPcm2, KeyOnJumpsToTheFirstLevelThenDecaysToTheSecond) {
  Sample s;
  s.level1_attack = 0xF3;
  s.level2_decay = 0x8C;  // second level 8, decay index 12: 0.0015 x 2^3 s
  auto chip = Make(RomWith(s));
  KeyOn(*chip, 2);
  RenderSides(*chip, 1);
  // A reference, so the checks below see the slot as it is after each render.
  const auto& slot = chip->GetSlot(2);
  // The first frame already plays at full level, although the attack nibble is 3; the decay starts
  // with the next frame.
  EXPECT_EQ(slot.env.level, ssSEGAPCM2::kEnvelopeFull);
  EXPECT_EQ(slot.env.state, ssSEGAPCM2::kDecay);
  const int32_t target = (8 << 20) / 15;
  // (559240 - 1048576) / 529.2 is about -924.7, cut to -924 per frame.
  const int32_t step = int32_t((target - (1 << 20)) / (44100 * 0.0015 * 8));
  EXPECT_EQ(slot.env.step, step);
  RenderSides(*chip, 264);
  EXPECT_EQ(slot.env.level, (1 << 20) + 264 * step);
  // 1 + 264 + 300 = 565 frames in total, enough to pass the end of the decay, where the level must
  // stop exactly on the target.
  const auto out = RenderSides(*chip, 300);  // 0.012 s is 529 frames
  EXPECT_EQ(slot.env.level, target);
  EXPECT_EQ(slot.env.state, ssSEGAPCM2::kHold);
  // The envelope is used at 8 bits: 559240 >> 12 = 136, where full level is 256.
  EXPECT_EQ(out.left[299], (target >> 12) * 64 * 256 * 119 / 65536);

  // Decay index 0 holds the first level.
  s.level2_decay = 0x80;
  auto held = Make(RomWith(s));
  KeyOn(*held, 2);
  RenderSides(*held, 2000);
  EXPECT_EQ(held->GetSlot(2).env.level, ssSEGAPCM2::kEnvelopeFull);
  EXPECT_EQ(held->GetSlot(2).env.state, ssSEGAPCM2::kHold);
}

TEST(SegaPcm2, KeyOffReleasesToSilenceAndFreesTheSlot) {
  auto chip = Make(RomWith(Sample{}));  // release index 15: 0.0007 s, 31 frames
  KeyOn(*chip, 3);
  RenderSides(*chip, 10);
  Reg(*chip, 3, 4, 0x00);
  // Key off clears the lower status bits at once, although the slot goes on sounding through its
  // release.
  EXPECT_EQ(chip->GetChannelInfo(3)->status, 0x80);
  EXPECT_EQ(chip->GetSlot(3).env.state, ssSEGAPCM2::kRelease);
  const auto out = RenderSides(*chip, 40);
  EXPECT_GT(out.left[0], 0);
  EXPECT_LT(out.left[20], out.left[0]);
  EXPECT_FALSE(chip->GetSlot(3).playing);
  // 0.0007 x 44100 = 30.9, so the fade has reached zero by frame 31 and the slot stops playing.
  EXPECT_EQ(out.left[31], 0);
  EXPECT_EQ(out.left[39], 0);
}

TEST(SegaPcm2, SampleLoopsOrEndsAtItsEnd) {
  Sample s;
  s.loop = 16;
  s.end = 16;  // no loop: the end frame still sounds
  auto chip = Make(RomWith(s));
  KeyOn(*chip, 0);
  const auto out = RenderSides(*chip, 20);
  // Positions 0 to 16 make 17 sounding frames, so index 16 is the last one.
  EXPECT_NE(out.left[16], 0);
  EXPECT_EQ(out.left[17], 0);
  EXPECT_FALSE(chip->GetSlot(0).playing);
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 0x80);

  s.loop = 8;
  auto looping = Make(RomWith(s));
  KeyOn(*looping, 0);
  RenderSides(*looping, 16);
  // Positions have 14 fraction bits. The wrap is applied when the next frame is played, so after
  // 16 frames the position still stands on the end.
  EXPECT_EQ(looping->GetSlot(0).position, int64_t(16) << 14);
  RenderSides(*looping, 1);
  EXPECT_EQ(looping->GetSlot(0).position, int64_t(9) << 14);  // 16 went back to 8 and played
}

TEST(SegaPcm2, PitchIsFWithinTheOctave) {
  // Two periods of a 32-sample sine, looped.
  Sample s;
  auto rom = RomWith(s, 0);
  // 64 samples hold exactly two periods, so the default loop joins without a step that would
  // disturb the measurement.
  for (int i = 0; i < 64; ++i) rom[kData + i] = uint8_t(int8_t(std::lround(100 * std::sin(2 * M_PI * i / 32))));
  struct Case {
    int f, octave;
    uint8_t note;
  } cases[] = {{0, 0, 57}, {2048, -1, 52}, {1024, -2, 37}, {256, 1, 70}};
  for (const Case& c : cases) {
    auto chip = Make(rom);
    Note n;
    n.f = c.f;
    n.octave = c.octave;
    KeyOn(*chip, 7, n);
    EXPECT_EQ(chip->GetChannelInfo(7)->note, c.note) << c.f << " " << c.octave;
    const auto out = RenderSides(*chip, 65536);
    const double hz = kChipRate * (1 + c.f / 4096.0) * std::ldexp(1.0, c.octave) / 32;
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(out.left, playertest::kRate), hz), 0.0, 3.0)
        << c.f << " " << c.octave;
  }
}

TEST(SegaPcm2, AmplitudeLfoSwingsTheLevelAtItsRate) {
  Sample s;
  s.amplitude_lfo = 0x3F;  // rate 7 (7.066 Hz), depth 7 (24 dB)
  auto chip = Make(RomWith(s));
  KeyOn(*chip, 1);
  // The sample is constant, so the output is the modulation itself. Three seconds hold about 21
  // cycles.
  const auto out = RenderSides(*chip, 3 * 44100);
  EXPECT_NEAR(sigtest::Frequency(out.left, playertest::kRate), 7.066, 0.05);
  const auto [lo, hi] = std::minmax_element(out.left.begin(), out.left.end());
  const double full = 64.0 * 119;
  EXPECT_NEAR(*hi, full, full * 0.02);
  // The deepest row is 16 of 256, about 24 dB down.
  EXPECT_NEAR(*lo, full * 16 / 256, full * 0.01);
}

TEST(SegaPcm2, PitchLfoSwingsThePitchByItsDepth) {
  Sample s;
  auto rom = RomWith(s, 0);
  for (int i = 0; i < 64; ++i) rom[kData + i] = uint8_t(int8_t(std::lround(100 * std::sin(2 * M_PI * i / 32))));
  // Depth 7 swings +73 and -83 cents (rows 267 and 244 of 256); depth 0
  // leaves the pitch alone.
  struct Case {
    uint8_t lfo;
    double high, low, tolerance;
  } cases[] = {{0x3F, 73, -83, 14}, {0x38, 0, 0, 6}};
  for (const Case& c : cases) {
    s.pitch_lfo = c.lfo;
    // The header is rewritten before Make, which copies the ROM.
    PutHeader(rom, 0, s);
    auto chip = Make(rom);
    KeyOn(*chip, 1);
    const auto out = RenderSides(*chip, 44100);
    double high = -1e9, low = 1e9;
    // Each window lasts 10 ms, about 14 periods of the sine, and about 14 windows cover one LFO
    // cycle. A window averages the pitch over its length, so the peaks come out a little low,
    // which the tolerance allows for.
    for (size_t at = 0; at + 441 <= out.left.size(); at += 441) {
      const std::vector<double> window(out.left.begin() + long(at), out.left.begin() + long(at + 441));
      const double cents = sigtest::Cents(sigtest::Frequency(window, playertest::kRate), 44100.0 / 32);
      high = std::max(high, cents);
      low = std::min(low, cents);
    }
    EXPECT_NEAR(high, c.high, c.tolerance) << int(c.lfo);
    EXPECT_NEAR(low, c.low, c.tolerance) << int(c.lfo);
  }
}

TEST(SegaPcm2, BankedStartsFollowTheTypesBankBytes) {
  Sample s;
  // Bit 20 marks a banked start. The rest, 0x23456, is an offset to which bank x ROM size is
  // added.
  s.start = 0x123456;
  auto rom = RomWith(s, kDc, 0x40000);
  Sample low = s;
  // The highest start without the bank bit, which must pass through unchanged whatever the bank.
  low.start = 0x0FFFFF;
  PutHeader(rom, 1, low);

  auto chip = Make(rom);
  // With this default 0x23456 + 4 x 0x40000 = 0x123456, so a banked start keeps its own address
  // until a bank is written.
  EXPECT_EQ(chip->GetBank(0), 4);  // 0x100000 / ROM size
  EXPECT_EQ(chip->GetBank(1), 4);
  KeyOn(*chip, 0);
  EXPECT_EQ(chip->GetSlot(0).start, 0x23456u + 4 * 0x40000u);
  chip->SetBank(1);
  // The note is keyed again so that its start is worked out with the new bank.
  KeyOn(*chip, 0);
  EXPECT_EQ(chip->GetSlot(0).start, 0x23456u + 0x40000u);
  Note below;
  below.sample = 1;
  KeyOn(*chip, 1, below);
  EXPECT_EQ(chip->GetSlot(1).start, 0x0FFFFFu);
  // Starts past the image play silent.
  EXPECT_TRUE(playertest::AllZero(RenderSides(*chip, 64).left));

  // Type 1: the first bank for slots panned left, the second otherwise.
  auto sides = Make(rom, 1);
  // 0x0A holds two banks of three bits: 1 in bits 3 to 5 and 2 in bits 0 to 2.
  sides->SetBank(0x0A);
  EXPECT_EQ(sides->GetBank(0), 1);
  EXPECT_EQ(sides->GetBank(1), 2);
  Note left, right;
  // 0xF0 is pan -1, the smallest step to the left, and 0x10 is +1.
  left.pan = 0xF0;
  right.pan = 0x10;
  KeyOn(*sides, 0, left);
  KeyOn(*sides, 1, right);
  EXPECT_EQ(sides->GetSlot(0).start, 0x23456u + 0x40000u);
  EXPECT_EQ(sides->GetSlot(1).start, 0x23456u + 2 * 0x40000u);
}

TEST(SegaPcm2, ReadsStayInsideTheRom) {
  // 64 bytes: header 0 starts at 48 and runs 64 samples, past the end.
  std::vector<uint8_t> rom(64, 0);
  Sample s;
  s.start = 48;
  PutHeader(rom, 0, s);
  std::fill(rom.begin() + 48, rom.end(), uint8_t(kDc));
  auto chip = Make(rom);
  KeyOn(*chip, 0);
  // Header 200 would begin at byte 2400 of a 64-byte image.
  KeyOn(*chip, 1, Note{200});  // header past the image: all zero, silent
  const auto out = RenderSides(*chip, 80);
  EXPECT_EQ(out.left[15], 64 * 119);
  // Only 16 data bytes fit, 48 to 63. Past them the position runs on in silence until it reaches
  // 64 and loops.
  for (int i = 16; i < 64; ++i) ASSERT_EQ(out.left[i], 0) << i;
  EXPECT_EQ(out.left[64], 64 * 119);  // looped back to the start
  EXPECT_EQ(chip->ReadHeader(200).start, 0u);
  // Zero bytes read as the inverted end give 0xFFFF.
  EXPECT_EQ(chip->ReadHeader(200).end, 0xFFFF);
}

TEST(SegaPcm2, BanksOfAnImageLargerThanTheBankUnitSound) {
  // Four 64 KB banks in one image: a banked start reaches the bank's bytes.
  constexpr size_t kUnit = 0x10000;
  Sample s;
  s.start = 0x100000 + kData;
  std::vector<uint8_t> rom(4 * kUnit, 0);
  PutHeader(rom, 0, s);
  // Only the third bank holds sound, so a note that is heard proves that bank 2 was reached.
  std::fill(rom.begin() + 2 * kUnit + kData, rom.begin() + 2 * kUnit + kData + 64, uint8_t(kDc));
  playertest::UseOutputRate();
  auto chip = std::make_unique<OwnedChip>(rom, 0);
  // The bank unit and the image size are given separately: banks step by 64 KB while reads may go
  // up to 256 KB.
  ASSERT_TRUE(chip->Init(kChipRate, playertest::kRate, chip->rom.data(), kUnit, chip->rom.size()));
  chip->SetBank(2);
  KeyOn(*chip, 0);
  // 2 x 0x10000 + 0x1000 = 0x21000, inside the image but beyond one bank unit.
  EXPECT_EQ(chip->GetSlot(0).start, 2 * kUnit + kData);
  EXPECT_EQ(RenderSides(*chip, 32).left[15], 64 * 119);
  // The bank unit alone bounds the reads: the same bank is silent.
  ASSERT_TRUE(chip->Init(kChipRate, playertest::kRate, chip->rom.data(), kUnit));
  chip->SetBank(2);
  KeyOn(*chip, 0);
  EXPECT_TRUE(playertest::AllZero(RenderSides(*chip, 32).left));
}

}  // namespace

/*
 * Exercises ssZSG2 through its register writes, its rendered outputs and its state getters. Make
 * builds a chip over a synthetic ROM, PutBlock and Loud supply the 32-bit sample blocks, SetVoice
 * writes one voice's parameters and KeyOn then starts it. The order matters, because key-on takes
 * values such as the initial cutoff from registers already written. Render then advances the chip,
 * often by a single frame, so that block, ramp and output values can be compared exactly. Most
 * voices step one whole block per frame, which makes the expected positions easy to count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/zsg2.h"
#include "tests/sound/chips/sample_player_util.h"
#include "tests/sound/chips/signal.h"

namespace {

// The chip rate is the clock divided by 768, so one rendered frame is one chip sample and the
// frame counts below are exact.
constexpr uint32_t kClock = 768 * 44100;  // chip rate equal to the output rate
constexpr int kControl = ssZSG2::kControlBase;

// The chip with its own copy of the ROM.
struct OwnedChip : ssZSG2 {
  std::vector<uint8_t> rom;
  explicit OwnedChip(std::vector<uint8_t> image) : rom(std::move(image)) {}
};

// Init receives a pointer into the chip's own vector. Keeping both in one heap object means that
// returning the unique_ptr moves neither, and the pointer stays valid while the chip exists.
std::unique_ptr<OwnedChip> Make(std::vector<uint8_t> rom) {
  playertest::UseOutputRate();
  auto chip = std::make_unique<OwnedChip>(std::move(rom));
  EXPECT_TRUE(chip->Init(kClock, playertest::kRate, chip->rom.data(), chip->rom.size()));
  return chip;
}

// Stores the word low byte first at byte 4 * block. There is no range check, so the vector must
// already hold at least 4 * (block + 1) bytes.
void PutBlock(std::vector<uint8_t>& rom, uint32_t block, uint32_t word) {
  for (int i = 0; i < 4; ++i) rom[4 * size_t(block) + size_t(i)] = uint8_t(word >> (8 * i));
}

// Samples 63, 63, 63 and 15, no shift: the emphasis drives the voice to
// full scale within a block.
uint32_t Loud() { return (0x3Fu << 8) | (0x3Fu << 16) | (0x3Fu << 24) | 0x0F; }

// The defaults describe a voice that needs only a key-on: no end within reach of these small ROMs,
// full gain on send 0 and silence on the other three.
struct Voice {
  uint32_t start = 0, end = 0xFFFF, loop = 0;
  uint8_t bank = 0;
  // The register holds the step minus 1, so 0xFFFF advances the phase by 0x10000, which is one
  // block.
  uint16_t step = 0x10000 - 1;  // register 4: one block per frame
  uint8_t send[4] = {31, 0, 0, 0};
  uint16_t cutoff = 0xFFFF;
  uint16_t volume_target = 0xFFFF;
  uint8_t volume_delta = 0x80;  // expand: 128
};

// Addresses are split over registers in bytes: start 0x1234 goes out as 0x3400 in register 0 and
// 0x12 in the low half of register 1. The loop address shares registers 5 and 7 with sends 3 and
// 2, so changing one of them later means rewriting the other as well.
void SetVoice(ssZSG2& chip, int v, const Voice& s) {
  const int r = 16 * v;
  chip.Write(r + 0, uint16_t((s.start & 0xFF) << 8));
  chip.Write(r + 1, uint16_t(((s.start >> 8) & 0xFF) | (s.bank << 8)));
  chip.Write(r + 4, s.step);
  chip.Write(r + 5, uint16_t((s.loop & 0xFF) | (s.send[3] << 8)));
  chip.Write(r + 6, uint16_t(s.end));
  chip.Write(r + 7, uint16_t(((s.loop >> 8) & 0xFF) | (s.send[2] << 8)));
  chip.Write(r + 8, s.cutoff);
  // The target equals the initial cutoff, and register 13 below leaves the cutoff delta at 0, so
  // the filter setting holds still during a test.
  chip.Write(r + 12, s.cutoff);
  chip.Write(r + 13, uint16_t(s.send[1] << 8));
  chip.Write(r + 14, s.volume_target);
  chip.Write(r + 15, uint16_t((s.send[0] << 8) | s.volume_delta));
}

// Each key-on register covers 16 voices: voice 20 is bit 4 of the second one. Zero bits leave the
// other voices alone, so voices can be started one after another.
void KeyOn(ssZSG2& chip, int v) { chip.Write(kControl + v / 16, uint16_t(1u << (v % 16))); }

struct Outputs {
  std::vector<int32_t> out[4];
};

Outputs Render(ssZSG2& chip, unsigned frames) {
  Outputs o;
  void* ptrs[4];
  for (int k = 0; k < 4; ++k) {
    // The filler makes a sample that Render fails to write, or adds to instead of overwriting,
    // show up as a wrong value.
    o.out[k].assign(frames, 0x5A5A5A5A);
    ptrs[k] = o.out[k].data();
  }
  chip.Render(ptrs, frames, 4);
  return o;
}

TEST(Zsg2, ExpandAndGainTables) {
  struct {
    uint8_t n;
    int16_t value;
  } cases[] = {{0x00, 0}, {0x07, 0}, {0x17, 1}, {0x80, 128}, {0x77, 120}, {0x0F, -1}, {0x18, -2}, {0x88, -256}};
  // The cases fit a small float: the high nibble e is the exponent and the low nibble a signed
  // mantissa, 8 to 15 for 0 to 7 and -16 to -9 for 8 to 15, scaled by 2^(e - 4). 0x77 gives 15 * 8
  // = 120, 0x88 gives -16 * 16 = -256, and 0x0F gives -9 / 16, rounded down to -1.
  for (const auto& c : cases) EXPECT_EQ(ssZSG2::Expand(c.n), c.value) << std::hex << int(c.n);
  // 1.5 dB steps below 65535 at 31; 0 is off.
  EXPECT_EQ(ssZSG2::Gain(31), 65535);
  // Each step down from 31 is 1 dB: six steps give 65535 * 10^(-6/20) = 32845, and the thirty
  // steps down to 1 give 2072.
  EXPECT_EQ(ssZSG2::Gain(25), 32845);
  EXPECT_EQ(ssZSG2::Gain(1), 2072);
  EXPECT_EQ(ssZSG2::Gain(0), 0);
}

TEST(Zsg2, OutputsChannelsAndView) {
  auto chip = Make(std::vector<uint8_t>(64, 0));
  EXPECT_EQ(chip->GetChipRate(), 44100u);
  EXPECT_EQ(chip->GetOutputCount(), 4);
  const ssOutputFormat formats[5] = {SS_OUTPUT_MONO32_LEFT, SS_OUTPUT_MONO32_RIGHT, SS_OUTPUT_MONO32_LEFT,
                                     SS_OUTPUT_MONO32_RIGHT, SS_OUTPUT_NONE};
  // Index 4 is one past the last output and must report no format.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(chip->GetOutputFormat(i), formats[i]) << i;
  EXPECT_EQ(chip->GetChannelCount(), 48);
  EXPECT_EQ(chip->GetChannelInfo(48), nullptr);
  EXPECT_STREQ(chip->GetChannelInfo(47)->name, "ZSG2 #47");
  EXPECT_EQ(chip->GetRegisterAreaSize(), 2048);

  ssChannelInfo* info = chip->GetChannelInfo(2);
  // Voice 2 starts at register 32, and 0x7200 >> 9 = 0x39.
  chip->Write(32 + 4, 0x7200);  // note = step >> 9
  EXPECT_EQ(info->note, 0x39);
  chip->Write(32 + 14, 0x5000);  // meters show volume target >> 8
  EXPECT_EQ(info->levels[0], 0x50);
  EXPECT_EQ(info->levels[1], 0x50);
  // Pan from send 3 (left) against send 2 (right), full scale 2.
  struct {
    uint8_t send3, send2, pan;
  } pans[] = {{31, 0, 1}, {0, 31, 19}, {5, 5, 10}, {2, 1, 1}};
  for (const auto& c : pans) {
    chip->Write(32 + 5, uint16_t(c.send3 << 8));
    chip->Write(32 + 7, uint16_t(c.send2 << 8));
    EXPECT_EQ(info->pan, c.pan) << int(c.send3) << "," << int(c.send2);
  }
  KeyOn(*chip, 2);
  EXPECT_EQ(info->status, 255);
  // Key-off registers sit four above the key-on ones with the same bit layout, so 0x0004 releases
  // voice 2.
  chip->Write(kControl + 4, 0x0004);
  EXPECT_EQ(info->status, 0x80);
}

TEST(Zsg2, KeyOnFetchesTheBlockAfterTheStartAndZeroWordsSkipTheCache) {
  std::vector<uint8_t> rom(4 * 32, 0);
  // The start block holds a nonzero word on purpose: a cached 0 at block 10 then proves that it
  // was never fetched, not that its content was 0.
  PutBlock(rom, 10, 0x00004000);
  PutBlock(rom, 12, 0x00004000);
  auto chip = Make(rom);
  Voice s;
  s.start = 10;
  SetVoice(*chip, 5, s);
  KeyOn(*chip, 5);
  EXPECT_EQ(chip->GetVoice(5).status, 0x8000);
  // The phase starts with a whole block already due, so the first frame moves on to start + 1
  // before anything is decoded.
  EXPECT_EQ(chip->GetVoice(5).phase, 0x10000u);
  Render(*chip, 1);
  const ssZSG2::Voice& v = chip->GetVoice(5);
  EXPECT_EQ(v.block, 11u);
  EXPECT_EQ(chip->GetCachedWord(10), 0u);  // the start block itself is not fetched
  EXPECT_EQ(chip->GetCachedWord(11), 0u);  // a zero word leaves the cache alone
  for (int i = 1; i < 5; ++i) EXPECT_EQ(v.samples[i], 0) << i;
  Render(*chip, 1);
  EXPECT_EQ(v.block, 12u);
  EXPECT_EQ(chip->GetCachedWord(12), 0x00004000u);
  EXPECT_EQ(v.samples[1], -16384);
}

TEST(Zsg2, BlockDecodesFourSamplesThroughTheEmphasis) {
  // Decoded from a zero emphasis state: each x adds x - (e + 32) / 64 to
  // e, and the sample is e / 2.
  struct Case {
    uint32_t word;
    int16_t samples[4];
  } cases[] = {
      {0x00004000, {-16384, -16128, -15876, -15628}},  // sample 0 = 0x40: -32768
      {0x00004010, {-8192, -8064, -7938, -7814}},      // shifted down by 1
      {0x80000000, {0, 0, 0, 4096}},                   // bit 31 is bit 4 of sample 3
      {0x00008000, {0, 0, 0, -16384}},                 // bit 15 is its top bit
      {0x00800000, {0, 0, 0, 8192}},                   // bit 23 its bit 5
      {0x0000000F, {0, 0, 0, 3840}},                   // bits 0-3 its low bits
      {0x00010000, {0, 256, 252, 248}},                // sample 1 = 1
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> rom(16, 0);
    PutBlock(rom, 1, c.word);
    auto chip = Make(rom);
    SetVoice(*chip, 0, Voice{});
    KeyOn(*chip, 0);
    Render(*chip, 1);
    const ssZSG2::Voice& v = chip->GetVoice(0);
    // The division by 64 rounds down. For the first word e goes -32768, then -32768 + 512 =
    // -32256, then -32256 + 504 = -31752, and halving gives -16384, -16128 and -15876. The first
    // entry of samples is skipped because the block's four start at index 1.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v.samples[1 + i], c.samples[i]) << std::hex << c.word << " " << i;
  }
}

TEST(Zsg2, EndBlockLoopsOrStopsWhenTheLoopIsJustBeforeIt) {
  std::vector<uint8_t> rom(4 * 16, 0);
  PutBlock(rom, 0, 0x00004000);
  // These blocks are nonzero so that they leave the emphasis state away from 0; otherwise the
  // restart checked at block 0 could not be told from a state carried over.
  for (uint32_t b = 1; b < 16; ++b) PutBlock(rom, b, 0x00010000);
  struct Case {
    uint32_t loop;
    std::vector<uint32_t> blocks;  // after each frame
    bool stops;
  } cases[] = {
      {2, {1, 2, 3, 4, 2, 3, 4, 2}, false},
      {0, {1, 2, 3, 4, 0, 1, 2, 3}, false},
      {4, {1, 2, 3, 4, 4}, true},
  };
  // The end block itself is never played: with end 5 the voice goes from 4 straight to the loop
  // block. A loop of 4 is end - 1, so the voice stays on block 4 and stops.
  for (const Case& c : cases) {
    auto chip = Make(rom);
    Voice s;
    s.end = 5;
    s.loop = c.loop;
    SetVoice(*chip, 20, s);
    KeyOn(*chip, 20);
    for (size_t f = 0; f < c.blocks.size(); ++f) {
      Render(*chip, 1);
      EXPECT_EQ(chip->GetVoice(20).block, c.blocks[f]) << c.loop << " frame " << f;
      if (c.loop == 0 && f == 4) {
        // Back at the start block the emphasis starts again from 0.
        EXPECT_EQ(chip->GetVoice(20).samples[1], -16384);
        EXPECT_EQ(chip->GetVoice(20).samples[4], -15628);
      }
    }
    const bool active = chip->GetVoice(20).status & 0x8000;
    EXPECT_EQ(active, !c.stops) << c.loop;
    if (c.stops) {
      EXPECT_EQ(chip->GetVoice(20).volume, 0);
      EXPECT_EQ(chip->GetChannelInfo(20)->status, 0x80);
    }
  }
}

TEST(Zsg2, VolumeClimbsBy1024EverySecondFrameAfterKeyOn) {
  std::vector<uint8_t> rom(4 * 8, 0);
  auto chip = Make(rom);
  Voice s;
  s.volume_target = 0x3000;
  s.volume_delta = 0x17;  // 1, until key-on sets 1024
  SetVoice(*chip, 1, s);
  KeyOn(*chip, 1);
  const ssZSG2::Voice& v = chip->GetVoice(1);
  EXPECT_EQ(v.volume, 0);
  EXPECT_EQ(v.volume_delta, 1024);
  struct {
    unsigned frames;
    uint16_t volume;
  } steps[] = {{1, 0}, {1, 1024}, {1, 1024}, {1, 2048}, {20, 12288}, {10, 12288}};
  // The ramp moves on even frames only. After 24 frames it has made 12 steps of 1024 = 12288 =
  // 0x3000, exactly the target, and ten more frames change nothing.
  for (const auto& c : steps) {
    Render(*chip, c.frames);
    EXPECT_EQ(v.volume, c.volume);
  }
  // Register 15 sets another delta; the ramp stops at the target from
  // either side.
  chip->Write(16 + 14, 0x3400);
  // The high byte repeats send 0's level of 31, since it shares the register with the delta.
  chip->Write(16 + 15, 0x1F80);  // 128
  Render(*chip, 4);
  EXPECT_EQ(v.volume, 12288 + 256);
  Render(*chip, 40);
  EXPECT_EQ(v.volume, 0x3400);
  chip->Write(16 + 14, 0x3280);
  chip->Write(16 + 15, 0x1F88);  // -256
  Render(*chip, 2);
  EXPECT_EQ(v.volume, 0x3400 - 256);
  // A full step would reach 0x3200, so this checks that a falling ramp is held at 0x3280.
  Render(*chip, 2);
  EXPECT_EQ(v.volume, 0x3280);
  // The cutoff ramps the same way.
  chip->Write(16 + 9, 0x1000);
  chip->Write(16 + 12, 0x1100);
  chip->Write(16 + 13, 0x0077);  // 120
  Render(*chip, 4);
  // Four frames make two steps of 120, still short of the target at 0x1100.
  EXPECT_EQ(v.cutoff, 0x1000 + 240);
  EXPECT_EQ(chip->Read(16 + 9), 0x1000 + 240);
  EXPECT_EQ(chip->Read(16 + 11), 0x3280);
}

TEST(Zsg2, SendsSumTheirGainsAndClampTo16Bits) {
  std::vector<uint8_t> rom(4 * 64, 0);
  for (uint32_t b = 0; b < 64; ++b) PutBlock(rom, b, Loud());
  Voice s;
  s.send[0] = 31;
  s.send[1] = 0x80 | 31;  // inverted
  s.send[2] = 25;         // -6 dB
  s.send[3] = 0;
  struct Case {
    int voices;
    int32_t expected[4];
  } cases[] = {
      // 32766 (full-scale sample x volume 0xFFFF) through each send's gain.
      {1, {32765, -32766, 16421, 0}},
      {2, {32767, -32768, 32767, 0}},
  };
  // With one voice, 32766 * 65535 / 65536 rounds down to 32765, and its inverse rounds down to
  // -32766. With two, even the -6 dB send sums to 2 * 16421 = 32842 and has to be clamped.
  for (const Case& c : cases) {
    auto chip = Make(rom);
    for (int v = 0; v < c.voices; ++v) {
      SetVoice(*chip, 10 + v, s);
      KeyOn(*chip, 10 + v);
      // Register 11 is the current volume. Left to the key-on ramp, it would reach only 10 * 1024
      // in the 20 frames rendered here.
      chip->Write(16 * (10 + v) + 11, 0xFFFF);  // volume at its target at once
    }
    const Outputs o = Render(*chip, 20);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(o.out[k][19], c.expected[k]) << c.voices << " send " << k;
  }
}

TEST(Zsg2, MutedVoiceIsSilentAndKeepsItsFilter) {
  std::vector<uint8_t> rom(4 * 64, 0);
  for (uint32_t b = 0; b < 64; ++b) PutBlock(rom, b, Loud());
  auto chip = Make(rom);
  SetVoice(*chip, 33, Voice{});
  KeyOn(*chip, 33);
  Render(*chip, 10);
  const int32_t filter = chip->GetVoice(33).filter;
  // The mask has one bit per voice for 48 voices, so the 1 must be widened to 64 bits before the
  // shift.
  chip->SetMuteMask(uint64_t(1) << 33);
  const Outputs o = Render(*chip, 10);
  for (int32_t x : o.out[0]) ASSERT_EQ(x, 0);
  EXPECT_EQ(chip->GetVoice(33).filter, filter);
  EXPECT_EQ(chip->GetVoice(33).block, 20u);  // still stepping a block a frame
}

TEST(Zsg2, StepSetsThePitch) {
  // Blocks 1-8 hold one period of a 32-sample sine (7-bit, shifted down by
  // 4); the voice loops over them.
  std::vector<uint8_t> rom(4 * 16, 0);
  for (int b = 0; b < 8; ++b) {
    uint32_t raw[4];
    for (int i = 0; i < 4; ++i)
      raw[i] = uint32_t(std::lround(40 * std::sin(2 * M_PI * (4 * b + i) / 32))) & 0x7F;
    // Sample 3 has no byte of its own: its bits 6, 5 and 4 go to word bits 15, 23 and 31, and its
    // low four to bits 0-3. Bits 4-7 hold the shift, here 4, which leaves headroom for the gain of
    // the emphasis.
    const uint32_t w = (raw[0] << 8) | (raw[1] << 16) | (raw[2] << 24) | ((raw[3] & 0x40) << 9) |
                       ((raw[3] & 0x20) << 18) | ((raw[3] & 0x10) << 27) | (raw[3] & 0xF) | (4 << 4);
    PutBlock(rom, uint32_t(1 + b), w);
  }
  struct Case {
    uint16_t reg;  // step - 1: phase per frame in 1/65536 block
    // A block is four samples, so a step of 0x4000 plays one sample per frame and the 32-sample
    // period gives 44100 / 32 Hz. 0x6000 plays 1.5 samples per frame, hence 3 * 44100 / 64.
    double hz;
  } cases[] = {{0x3FFF, 44100.0 / 32}, {0x1FFF, 44100.0 / 64}, {0x5FFF, 3 * 44100.0 / 64}};
  for (const Case& c : cases) {
    auto chip = Make(rom);
    Voice s;
    s.start = 0;
    s.loop = 1;
    s.end = 9;
    s.step = c.reg;
    SetVoice(*chip, 0, s);
    KeyOn(*chip, 0);
    // Discards the start: the volume needs about 128 frames to climb to 0xFFFF at 1024 every
    // second frame, and that rise would disturb the spectrum.
    Render(*chip, 1024);
    const Outputs o = Render(*chip, 65536);
    const std::vector<double> x(o.out[0].begin(), o.out[0].end());
    EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(x, playertest::kRate), c.hz), 0.0, 1.0) << c.reg;
    EXPECT_GT(sigtest::AcRms(x), 1000.0) << c.reg;
  }
}

TEST(Zsg2, ControlReadsAndIgnoredAddresses) {
  std::vector<uint8_t> rom(4 * 8, 0);
  PutBlock(rom, 5, 0xCAFEBABE);
  auto chip = Make(rom);
  // Register 28: ROM address bits 0-13 from data bits 2-15; 29: bits 14 up.
  chip->Write(kControl + 28, 5 << 2);
  chip->Write(kControl + 29, 0);
  EXPECT_EQ(chip->GetRomAddress(), 5u);
  // The addressed ROM word is read in two halves, the low one at 798 and the high one at 799.
  EXPECT_EQ(chip->Read(798), 0xBABE);
  EXPECT_EQ(chip->Read(799), 0xCAFE);
  chip->Write(kControl + 29, 1);
  // Register 29 adds 1 << 14 = 0x4000 to the 5 kept from register 28.
  EXPECT_EQ(chip->GetRomAddress(), 0x4005u);
  EXPECT_EQ(chip->Read(798), 0);  // past the ROM
  chip->Write(788, 0x1234);
  EXPECT_EQ(chip->Read(788), 0);
  chip->Write(790, 0x5555);
  EXPECT_EQ(chip->Read(790), 0x5555);
  chip->Write(800, 0x7777);
  EXPECT_EQ(chip->Read(800), 0);

  // Voice reads: status, current cutoff and volume, the rest as written.
  chip->Write(3 * 16 + 2, 0xBEEF);
  chip->Write(3 * 16 + 3, 0xFFFF);
  chip->Write(3 * 16 + 8, 0x0444);
  KeyOn(*chip, 3);
  EXPECT_EQ(chip->Read(3 * 16 + 2), 0xBEEF);
  EXPECT_EQ(chip->Read(3 * 16 + 3), 0xFFFF);
  EXPECT_EQ(chip->Read(3 * 16 + 9), 0x0444);  // key-on loads the initial cutoff
  EXPECT_EQ(chip->Read(3 * 16 + 11), 0);

  // Address 1024 and above change nothing.
  std::vector<uint8_t> before(2048), after(2048);
  ASSERT_EQ(chip->DumpRegisters(before.data(), 2048, 0), 2048);
  // The dump is in bytes, two per register with the low one first, so register n starts at offset
  // 2 * n.
  EXPECT_EQ(before[2 * (3 * 16 + 2)], 0xEF);
  EXPECT_EQ(before[2 * (3 * 16 + 2) + 1], 0xBE);
  // Covers the first address past the area, a negative one, and 0x10000, which would reach
  // register 0 if it were cut to 16 bits.
  for (int a : {1024, 1025, 2047, 0x10000, -1}) chip->Write(a, 0xFFFF);
  ASSERT_EQ(chip->DumpRegisters(after.data(), 2048, 0), 2048);
  EXPECT_EQ(before, after);
  EXPECT_EQ(chip->GetVoice(0).status, 0);
  EXPECT_EQ(chip->Read(1024), 0);
  // Only 8 of the 2048 bytes remain from offset 2040, so the count is cut short; at 2048 nothing
  // is left.
  EXPECT_EQ(chip->DumpRegisters(after.data(), 16, 2040), 8);
  EXPECT_EQ(chip->DumpRegisters(after.data(), 16, 2048), 0);
}

}  // namespace

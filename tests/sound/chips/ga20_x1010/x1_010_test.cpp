/*
 * Checks ssX1_010 through its register writes: each test builds a chip over a small ROM image,
 * programs voices with Registers and FillTable, sets the flags in register 0, renders with
 * RenderSplit32 and compares samples, positions and the channel display with values worked out by
 * hand. Voice registers, envelope tables and waveforms share the chip's one 8 KB RAM, so table
 * addresses are chosen to keep clear of the registers. Flags are written last, because the other
 * registers mean different things for a PCM and a wavetable voice and a change of the key bit
 * restarts the positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sound/chips/x1_010.h"
#include "tests/sound/chips/pcm_render.h"

namespace {

using pcmtest::RenderSplit32;

// The chip's diagnostics reach standard error only with MIRL_DEBUG set,
// decided at the first diagnostic of the process.
const bool kDebugOn = (setenv("MIRL_DEBUG", "1", 1), true);

constexpr uint32_t kClock = 16000000;

class X1_010 : public ::testing::Test {
 protected:
  void SetUp() override { pcmtest::UseOutputRate(); }
};

// A template because the ROM may be a std::vector or a pcmtest::GuardedMemory; all it needs is
// data() and size().
template <class Memory>
std::unique_ptr<ssX1_010> Make(const Memory& rom, uint32_t address_xor = 0) {
  auto chip = std::make_unique<ssX1_010>();
  chip->Init(kClock, pcmtest::kRate, rom.data(), rom.size(), address_xor);
  return chip;
}

// Leaves out register 0, so that the caller starts the voice once the rest is in place. For PCM,
// r1 holds the left and right volume nibbles, r2 the frequency, r4 the start block and r5 the end.
// For a wavetable voice, r1 is the waveform number, r2 and r3 the low and high frequency bytes, r4
// the envelope rate and r5 the envelope number.
void Registers(ssX1_010& chip, int v, uint8_t r1, uint8_t r2, uint8_t r3, uint8_t r4, uint8_t r5) {
  chip.Write(8 * v + 1, r1);
  chip.Write(8 * v + 2, r2);
  chip.Write(8 * v + 3, r3);
  chip.Write(8 * v + 4, r4);
  chip.Write(8 * v + 5, r5);
}

// Fills a 128-byte table in the chip's RAM through its own writes.
void FillTable(ssX1_010& chip, int address, uint8_t value) {
  for (int i = 0; i < ssX1_010::kTableSteps; ++i) chip.Write(address + i, value);
}

// Returns what a single write prints. GoogleTest allows one stderr capture at a time, so this must
// not be called while another is open.
std::string Diagnostics(ssX1_010& chip, uint32_t address, uint8_t data) {
  testing::internal::CaptureStderr();
  chip.Write(address, data);
  return testing::internal::GetCapturedStderr();
}

TEST_F(X1_010, ChannelsFormatsAndRam) {
  std::vector<uint8_t> rom(16);
  auto chip = Make(rom);
  EXPECT_EQ(chip->GetChannelCount(), 16);
  EXPECT_STREQ(chip->GetChannelInfo(15)->name, "X1-010 #15");
  EXPECT_EQ(chip->GetChannelInfo(16), nullptr);
  EXPECT_EQ(chip->GetOutputCount(), 2);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_MONO32_LEFT);
  EXPECT_EQ(chip->GetOutputFormat(1), SS_OUTPUT_MONO32_RIGHT);
  EXPECT_EQ(chip->GetOutputFormat(2), SS_OUTPUT_NONE);
  chip->SetMonoOutput(true);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_MONO32);
  EXPECT_EQ(chip->GetOutputFormat(1), SS_OUTPUT_MONO32);

  // Init leaves register 2 of every voice at 4.
  uint8_t dump[16] = {};
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 8 * 15), 16);
  EXPECT_EQ(dump[2], 4);
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 8190), 2);
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 8192), 0);
  EXPECT_EQ(chip->GetNote(0), 127);
  chip->Write(0x2005, 0x77);  // the RAM is 8 KB: taken modulo its size
  EXPECT_EQ(chip->Read(5), 0x77);
}

TEST_F(X1_010, AddressXorPicksTheRegister) {
  std::vector<uint8_t> rom(16);
  // DumpRegisters takes the plain RAM address, so it shows where the write landed: 5 becomes 5, 4,
  // 2 and 0x1005 in turn.
  for (uint32_t x : {0x0u, 0x1u, 0x7u, 0x1000u}) {
    SCOPED_TRACE(x);
    auto chip = Make(rom, x);
    chip->Write(5, 0xAB);
    uint8_t b = 0;
    chip->DumpRegisters(&b, 1, int(5 ^ x));
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(chip->Read(5), 0xAB);  // reads go through the same XOR
  }
  auto chip = Make(rom, 1);
  chip->Write(1, ssX1_010::kKeyOn);  // reaches the flags of voice 0
  EXPECT_TRUE(chip->IsPlaying(0));
  EXPECT_EQ(chip->GetChannelInfo(0)->status, 255);
}

TEST_F(X1_010, PcmVoiceVolumesAndDisplay) {
  std::vector<uint8_t> rom(0x10000, 0x40);
  auto chip = Make(rom);
  // Volume 0x53 is 5 left and 3 right. The output is sample x level x 2, so 0x40 gives 64 x 10 and
  // 64 x 6.
  Registers(*chip, 2, 0x53, 0x10, 0, 0, 0xFF);
  chip->Write(16, ssX1_010::kKeyOn);
  auto out = RenderSplit32(*chip, 4);
  EXPECT_EQ(out.left[3], 64 * 10);
  EXPECT_EQ(out.right[3], 64 * 6);
  const ssChannelInfo& c = *chip->GetChannelInfo(2);
  EXPECT_EQ(c.pan, 8);  // 10 - (5 - 3) / 0.8
  EXPECT_EQ(c.levels[0], 0x50);
  EXPECT_EQ(c.levels[1], 0x30);
  EXPECT_EQ(c.status, 255);

  chip->SetMonoOutput(true);
  // The volume is written again after the switch to mono, and only then are the PCM voice's levels
  // read.
  chip->Write(17, 0x53);
  EXPECT_EQ(c.levels[0], 64);  // (5 + 3) x 8 on both sides
  EXPECT_EQ(c.levels[1], 64);

  chip->Write(18, 0x0F);
  EXPECT_EQ(c.note, 58);  // table entry 0xF0: 457.8 Hz
}

TEST_F(X1_010, HalfFrequencyBitHalvesThePcmFrequency) {
  std::vector<uint8_t> rom(0x100000, 0x10);
  auto plain = Make(rom);
  auto halved = Make(rom);
  Registers(*plain, 0, 0x11, 0x10, 0, 0, 0);
  // 0x21 is 33, and half of it without the remainder is 16, the other voice's value. The positions
  // must match exactly, so a halving that kept the 0.5 would fail.
  Registers(*halved, 0, 0x11, 0x21, 0, 0, 0);
  plain->Write(0, ssX1_010::kKeyOn);
  halved->Write(0, ssX1_010::kKeyOn | ssX1_010::kHalfFrequency);
  RenderSplit32(*plain, 1000);
  RenderSplit32(*halved, 1000);
  // A PCM voice moves register 2 x clock / 8192 bytes a second, here 31250, spread over the output
  // frames.
  const double step = 16.0 * kClock / 8192.0 / pcmtest::kRate;
  EXPECT_NEAR(plain->GetSamplePosition(0), 1000 * step, 1e-6);
  EXPECT_DOUBLE_EQ(halved->GetSamplePosition(0), plain->GetSamplePosition(0));
}

TEST_F(X1_010, PcmVoiceStopsAtItsEndBlockOrTheImageEnd) {
  struct Case {
    size_t rom_size;
    uint8_t start_block, end_register;
    uint64_t end;
  } cases[] = {
      {0x10000, 0, 0xFF, 0x1000},
      {0x10000, 1, 0xFE, 0x2000},
      {0x1800, 1, 0x00, 0x1800},  // the image ends before block 256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    std::vector<uint8_t> rom(c.rom_size, 0x20);
    auto chip = Make(rom);
    // The end register counts down from 256 in blocks of 4096 bytes: 0xFF ends at block 1
    // (0x1000), 0xFE at block 2 (0x2000) and 0 at block 256.
    Registers(*chip, 5, 0x11, 0x1F, 0, c.start_block, c.end_register);
    chip->Write(40, ssX1_010::kKeyOn);
    const double step = 31.0 * kClock / 8192.0 / pcmtest::kRate;
    int frames = 0;
    // Rendering frame by frame catches the position at the very frame the voice stops; the frame
    // limit keeps a voice that never ends from hanging the test.
    while (chip->IsPlaying(5) && frames < 20000) {
      RenderSplit32(*chip, 1);
      ++frames;
    }
    ASSERT_FALSE(chip->IsPlaying(5));
    const uint64_t start = 4096u * c.start_block;
    const double p = chip->GetSamplePosition(5);
    // The position counts from the start block and is kept when a voice ends by itself. One step
    // earlier it must still lie before the end, so the voice stopped neither early nor late.
    EXPECT_GE(start + uint64_t(p), c.end);
    EXPECT_LT(start + uint64_t(p - step), c.end);
    EXPECT_EQ(chip->GetChannelInfo(5)->status & 0x7F, 0);
  }
}

TEST_F(X1_010, WavetableVoiceOutputAndDisplay) {
  std::vector<uint8_t> rom(16);
  auto chip = Make(rom);
  FillTable(*chip, 4096 + 128 * 2, 10);  // waveform 2
  FillTable(*chip, 128 * 3, 0x31);       // envelope 3: left 3, right 1
  Registers(*chip, 4, 2, 0x70, 0x0E, 0, 3);
  chip->Write(32, ssX1_010::kKeyOn | ssX1_010::kWavetable);
  const ssChannelInfo& c = *chip->GetChannelInfo(4);
  // Registers wrote this value before the flags selected the wavetable; the note is checked after
  // a write made with them set.
  chip->Write(34, 0x70);
  EXPECT_EQ(c.note, 57);  // frequency 0xE70: table entry 231, 440.6 Hz
  auto out = RenderSplit32(*chip, 8);
  EXPECT_EQ(out.left[7], 2 * 10 * 3);
  EXPECT_EQ(out.right[7], 2 * 10 * 1);
  EXPECT_EQ(c.pan, 8);
  EXPECT_EQ(c.levels[0], 48);
  EXPECT_EQ(c.levels[1], 16);
  chip->SetMonoOutput(true);
  // A wavetable voice's levels come from its envelope, so they are read after a render. In mono
  // both sides show (3 + 1) x 8 = 32.
  RenderSplit32(*chip, 8);
  EXPECT_EQ(c.levels[0], 32);
  EXPECT_EQ(c.levels[1], 32);
}

TEST_F(X1_010, EnvelopeLoopsUnlessOneShot) {
  std::vector<uint8_t> rom(16);
  // Envelope steps per output frame for rate 255; a full pass over the table is 128 steps.
  const double step = 255.0 * kClock / (128.0 * 1024.0 * 4.0) / pcmtest::kRate;
  for (bool one_shot : {false, true}) {
    SCOPED_TRACE(one_shot);
    auto chip = Make(rom);
    FillTable(*chip, 4096, 0x40);
    FillTable(*chip, 128, 0xFF);  // envelope 1 (envelope 0 shares the voice registers)
    Registers(*chip, 0, 0, 0x00, 0x01, 0xFF, 1);
    uint8_t flags = ssX1_010::kKeyOn | ssX1_010::kWavetable;
    if (one_shot) flags |= ssX1_010::kOneShot;
    chip->Write(0, flags);
    auto out = RenderSplit32(*chip, 5000);
    if (one_shot) {
      EXPECT_FALSE(chip->IsPlaying(0));
      // A one-shot envelope stops within one step of the table's end, and the voice goes silent
      // with it.
      EXPECT_GE(chip->GetEnvelopePosition(0), 128.0);
      EXPECT_LT(chip->GetEnvelopePosition(0), 128.0 + step);
      EXPECT_EQ(out.left[4999], 0);
    } else {
      EXPECT_TRUE(chip->IsPlaying(0));
      // A looping envelope's position is not wrapped to the table: it keeps counting, here past
      // five full passes.
      EXPECT_NEAR(chip->GetEnvelopePosition(0), 5000 * step, 1e-6);
      EXPECT_GT(chip->GetEnvelopePosition(0), 5 * 128.0);
      EXPECT_EQ(out.left[4999], 2 * 0x40 * 15);
    }
  }
}

TEST_F(X1_010, KeyBitChangeRestartsPositions) {
  std::vector<uint8_t> rom(16);
  auto chip = Make(rom);
  // No table is filled, since only the positions matter here, not the sound.
  Registers(*chip, 1, 0, 0x00, 0x02, 0x40, 0);
  const uint8_t on = ssX1_010::kKeyOn | ssX1_010::kWavetable;
  chip->Write(8, on);
  RenderSplit32(*chip, 100);
  const double sample = chip->GetSamplePosition(1), envelope = chip->GetEnvelopePosition(1);
  EXPECT_GT(sample, 0);
  EXPECT_GT(envelope, 0);
  chip->Write(8, on);  // the same key bit: nothing restarts
  EXPECT_EQ(chip->GetSamplePosition(1), sample);
  EXPECT_EQ(chip->GetEnvelopePosition(1), envelope);
  // Clearing the key bit counts as a change too, so the positions return to 0 at key off and not
  // just at the next key on.
  chip->Write(8, ssX1_010::kWavetable);
  EXPECT_EQ(chip->GetSamplePosition(1), 0);
  EXPECT_EQ(chip->GetEnvelopePosition(1), 0);
  EXPECT_EQ(chip->GetChannelInfo(1)->status & 0x7F, 0);
  RenderSplit32(*chip, 10);  // a voice off does not move
  EXPECT_EQ(chip->GetSamplePosition(1), 0);
  chip->Write(8, on);
  RenderSplit32(*chip, 10);
  EXPECT_GT(chip->GetSamplePosition(1), 0);
}

TEST_F(X1_010, DiagnosticTexts) {
  ASSERT_TRUE(kDebugOn);
  std::vector<uint8_t> rom(16);
  auto chip = Make(rom);
  struct Case {
    uint32_t address;
    uint8_t data;
    const char* text;
  } cases[] = {
      {0, 0x09, "X1_010 unknown bit!!\n"},
      {0, 0x81, "X1_010 unknown bit!!\n"},
      {0, 0x07, ""},
      {6, 0x01, "X1_010 illegal case!!\n"},
      {8 * 3 + 7, 0x80, "X1_010 illegal case!!\n"},
      {7, 0x00, ""},
      {8 * 16 + 6, 0x01, ""},  // past the voices: RAM only
      {8 * 16, 0xFF, ""},
  };
  // In register 0, bits 0-2 pass silently while bit 3 (0x09) or bit 7 (0x81) is reported.
  // Registers 6 and 7 are reported when nonzero, but only within the 16 voices, addresses 0 to
  // 127.
  for (const Case& c : cases)
    EXPECT_EQ(Diagnostics(*chip, c.address, c.data), c.text) << c.address << " " << int(c.data);
}

// Random writes to the voices and the RAM: the same program plays the same
// samples, the sixteen voices stay within what they reach together (a signed
// 8-bit step of 128 at level 15, doubled, on each side), and the ROM is
// read, never written.
TEST_F(X1_010, RandomProgramsRepeatStayInScaleAndLeaveTheRomAlone) {
  pcmtest::GuardedMemory rom(0x1000, 0x55);
  auto run = [&rom] {
    auto chip = Make(rom, 0x1);
    return pcmtest::RandomProgram(*chip, 400, [&](std::mt19937& rng) {
      // Drawn in a statement of its own, which fixes the order of the address and data draws; two
      // draws in one argument list could be evaluated either way round.
      const uint32_t r = rng();
      // Odd draws go to the 128 bytes of voice registers, even ones anywhere in the RAM, whose
      // size wraps the large address. Without this split few writes would reach a voice.
      chip->Write((r & 1) ? (r >> 1) & 0x7F : (r >> 1), uint8_t(rng()));
    });
  };
  testing::internal::CaptureStderr();  // the writes set unknown bits
  const pcmtest::RandomRun first = run(), second = run();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(first.hash, second.hash);
  // Two silent runs would also have equal hashes, so some sound is required.
  EXPECT_GT(first.peak, 0);
  EXPECT_LE(first.peak, 16 * 128 * 15 * 2);
  EXPECT_TRUE(rom.Intact());
}

}  // namespace

/*
 * Tests the YM2413 front end without real hardware: which engine adaptor the factory picks, the
 * pitch and level it renders, and the channel records, notes, meters and register dump it derives
 * from register writes. Chips are built by MakeChip and driven through Reg, directly or by way of
 * ChipWriter and the shared register recipes. RenderChip turns either output format into doubles
 * for the signal measurements. Many view tests keep one chip through a series of writes, so the
 * expected status depends on the steps before it and their order matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/chip_settings.h"
#include "hwout/recording_stream.h"
#include "sound/fm/engines/emuopll.h"
#include "sound/fm/ym2413.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/fm/ym2413/opll_fixture.h"

using namespace oplltest;

namespace {

// Runs Create and then Init, so callers get a chip that is ready for writes and rendering. The
// last argument of Init selects the second chip kind, which has its own name and instrument set.
std::unique_ptr<ssYM2413> MakeChip(int engine = SS_ENGINE_FMSYN, bool second_kind = false) {
  std::unique_ptr<ssYM2413> chip(ssYM2413::Create(engine, ssChipSettings{}));
  chip->Init(kClock, kRate, second_kind);
  return chip;
}

void Reg(ssYM2413& chip, int r, int v) {
  chip.Write(0, r);
  chip.Write(1, v);
}

// Lets the fixture's recipes, which call write(register, value), drive a chip. The lambda holds a
// reference, so the chip has to outlive it.
auto ChipWriter(ssYM2413& chip) {
  return [&chip](int r, int v) { Reg(chip, r, v); };
}

// Gives null for a chip on the classic adaptor, so callers that use the result directly have to
// pass a chip on the emu engine.
emuopll* EngineOf(ssYM2413& chip) {
  auto* emu = dynamic_cast<ssym2413_emu*>(&chip);
  return emu ? emu->GetEngine() : nullptr;
}

// The output format decides the sample type of the buffer handed to Render; a wrong width would
// misread the samples. The buffers start with a nonzero pattern, so frames that Render leaves
// unwritten do not look like silence.
std::vector<double> RenderChip(ssYM2413& chip, unsigned frames) {
  std::vector<double> x(frames);
  if (chip.GetOutputFormat(0) == SS_OUTPUT_MONO16) {
    std::vector<int16_t> buf(frames, 0x1234);
    void* out[1] = {buf.data()};
    chip.Render(out, frames, 1);
    for (unsigned i = 0; i < frames; ++i) x[i] = buf[i];
  } else {
    std::vector<int32_t> buf(frames, 0x12345678);
    void* out[1] = {buf.data()};
    chip.Render(out, frames, 1);
    for (unsigned i = 0; i < frames; ++i) x[i] = buf[i];
  }
  return x;
}

// ---- factory and engines --------------------------------------------------------------

TEST(YM2413Factory, EngineNumberPicksTheAdaptor) {
  struct Case {
    int engine, setting;
    // Engine 1 gives the classic adaptor whatever the setting, and 2 and 3 stay on the emu adaptor
    // even with setting 1. With -1 the setting decides: 1 means classic, 0 and 3 mean emu.
    bool classic;
  } cases[] = {{0, 0, false}, {1, 0, true},  {2, 1, false}, {3, 1, false},
               {4, 0, false}, {-1, 1, true}, {-1, 0, false}, {-1, 3, false}};
  for (const Case& c : cases) {
    ssChipSettings settings;
    settings.ym2413_type = c.setting;
    std::unique_ptr<ssYM2413> chip(ssYM2413::Create(c.engine, settings));
    EXPECT_EQ(dynamic_cast<ssym2413_classic*>(chip.get()) != nullptr, c.classic) << c.engine << " " << c.setting;
    EXPECT_EQ(dynamic_cast<ssym2413_emu*>(chip.get()) != nullptr, !c.classic) << c.engine << " " << c.setting;
  }
}

TEST(YM2413Factory, EmuEngineRendersSixteenBitMono) {
  auto chip = MakeChip(3);
  ASSERT_TRUE(chip->HasEngine());
  EXPECT_EQ(chip->GetOutputCount(), 1);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_MONO16);
  LoadUserInstrument(ChipWriter(*chip), kSineInstrument);
  KeyChannel(ChipWriter(*chip), 0, 0, 4, 0x120);
  // Rendered and thrown away, about 23 ms at 44100 Hz, so that the start of the note stays out of
  // the measurement.
  RenderChip(*chip, 1024);
  const auto x = RenderChip(*chip, 65536);
  // Block 4 with F-number 0x120 (288) gives 288 x 8 x 3579545 / 72 / 262144, about 437 Hz. Five
  // cents there is about 1.3 Hz, while 65536 frames give a bin spacing of about 0.67 Hz.
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(x, kRate), ToneHz(4, 0x120)), 0.0, 5.0);
  EXPECT_NEAR(sigtest::PeakToPeak(x), 4092.0, 80.0);
}

TEST(YM2413Factory, ClassicEngineRendersTheEmuEnginesPitch) {
  auto classic = MakeChip(1);
  auto emu = MakeChip(0);
  ASSERT_TRUE(classic->HasEngine());
  EXPECT_EQ(classic->GetOutputFormat(0), SS_OUTPUT_MONO32);
  double pitch[2] = {};
  int index = 0;
  // The order fixes the indices used below: pitch[0] is the classic engine and pitch[1] the emu
  // engine.
  for (ssYM2413* chip : {classic.get(), emu.get()}) {
    LoadUserInstrument(ChipWriter(*chip), kSineInstrument);
    // Block 4 and F-number 0x120 make the key register 0x10 | 8 | 1 = 0x19, the value expected
    // from the mirror below.
    KeyChannel(ChipWriter(*chip), 0, 0, 4, 0x120);
    RenderChip(*chip, 1024);
    const auto x = RenderChip(*chip, 65536);
    EXPECT_GT(sigtest::PeakToPeak(x), 2000.0);
    pitch[index++] = sigtest::PeakFrequency(x, kRate);
  }
  EXPECT_NEAR(sigtest::Cents(pitch[0], pitch[1]), 0.0, 5.0);
  // Checked against the formula as well, since two engines that are off by the same amount would
  // still agree with each other.
  EXPECT_NEAR(sigtest::Cents(pitch[0], ToneHz(4, 0x120)), 0.0, 5.0);
  // The front end keeps the mirror and the view as with the other engine.
  EXPECT_EQ(classic->GetRegister(0x20), 0x19);
  EXPECT_EQ(classic->GetChannelInfo(0)->status, 255);
  EXPECT_EQ(classic->GetName(), "YM2413");
}

TEST(YM2413Factory, TestRegisterReachesOnlyTheEmuEngine) {
  auto emu = MakeChip(0);
  Reg(*emu, 0x0F, 0x02);
  // The value lands both in the engine's test_flag and in the mirror. For the classic chip below
  // only the mirror is checked.
  EXPECT_EQ(EngineOf(*emu)->test_flag, 0x02);
  EXPECT_EQ(emu->GetRegister(0x0F), 0x02);
  auto classic = MakeChip(1);
  Reg(*classic, 0x0F, 0x02);
  EXPECT_EQ(classic->GetRegister(0x0F), 0x02);
}

TEST(YM2413Factory, SecondKindTakesItsNameAndInstrumentSet) {
  struct Case {
    bool second;
    const char* name;
    int set;
  } cases[] = {{false, "YM2413", 0}, {true, "YMZ281B", 2}};
  for (const Case& c : cases) {
    auto chip = MakeChip(0, c.second);
    EXPECT_EQ(chip->GetName(), c.name);
    EXPECT_EQ(chip->GetClock(), kClock);
    EXPECT_EQ(chip->IsSecondKind(), c.second);
    auto* emu = dynamic_cast<ssym2413_emu*>(chip.get());
    EXPECT_EQ(emu->GetInstrumentSet(), c.set);
    emuopll_patch mod, car;
    // Starts at 1 because instrument 0 is the user instrument, which is loaded through registers.
    // The patch array holds pairs: instrument i has its modulator at 2 * i and its carrier at 2 *
    // i + 1.
    for (int i = 1; i < kEmuopllInstruments; ++i) {
      emuopll_decode_patch(emuopll_rom(c.set, i), &mod, &car);
      EXPECT_EQ(std::memcmp(&emu->GetEngine()->patch[2 * i], &mod, sizeof mod), 0) << c.name << " " << i;
      EXPECT_EQ(std::memcmp(&emu->GetEngine()->patch[2 * i + 1], &car, sizeof car), 0) << c.name << " " << i;
    }
    // A reset reloads the same set.
    emuopll_reset_patch(emu->GetEngine(), c.set + 1);
    // The engine was just given a different set, so a reset that left the patches alone would fail
    // the check. patch[4] is the modulator of instrument 2.
    chip->CallReset();
    emuopll_decode_patch(emuopll_rom(c.set, 2), &mod, &car);
    EXPECT_EQ(std::memcmp(&emu->GetEngine()->patch[4], &mod, sizeof mod), 0) << c.name;
  }
}

TEST(YM2413Factory, MuteMaskReachesTheEngineInItsLayout) {
  // Chip bits (record order) to engine bits.
  struct Case {
    // Bits 0-8 are the melody channels and are the same on both sides. The five rhythm voices take
    // bits 9-13 in a different order, so only a mask with all of them, such as 0x3E05, comes
    // through unchanged.
    uint64_t chip;
    uint32_t engine;
  } cases[] = {{0x1FF, 0x1FF},
               {1u << ssYM2413::kBD, ssYM2413::kEngineBD},
               {1u << ssYM2413::kSD, ssYM2413::kEngineSD},
               {1u << ssYM2413::kTOM, ssYM2413::kEngineTOM},
               {1u << ssYM2413::kTC, ssYM2413::kEngineTC},
               {1u << ssYM2413::kHH, ssYM2413::kEngineHH},
               {0x3E05, 0x3E05}};
  auto chip = MakeChip();
  for (const Case& c : cases) {
    // Each call replaces the mask of the case before; bits do not add up on the shared chip.
    chip->SetMuteMask(c.chip);
    EXPECT_EQ(chip->GetMuteMask(), c.chip);
    EXPECT_EQ(EngineOf(*chip)->mask, c.engine) << std::hex << c.chip;
  }
  // A driver's reset keeps the channels the user muted.
  chip->SetMuteMask(1u << ssYM2413::kHH);
  chip->CallReset();
  EXPECT_EQ(EngineOf(*chip)->mask, uint32_t(ssYM2413::kEngineHH));
}

// ---- channel view ------------------------------------------------------------------------

TEST(YM2413View, RecordsAreNamedWithThreeCharacterVoices) {
  // Records 0-8 are the melody channels and 9-13 the rhythm voices. Two-letter voice names carry a
  // trailing space, which the string comparison requires.
  const char* expected[ssYM2413::kChannels] = {
      "YM2413 Ch1",      "YM2413 Ch2",      "YM2413 Ch3",      "YM2413 Ch4",      "YM2413 Ch5",
      "YM2413 Ch6",      "YM2413 Ch7",      "YM2413 Ch8",      "YM2413 Ch9",      "YM2413 RHY-BD ",
      "YM2413 RHY-SD ",  "YM2413 RHY-TOM",  "YM2413 RHY-TC ",  "YM2413 RHY-HH "};
  auto chip = MakeChip();
  EXPECT_EQ(chip->GetChannelCount(), 14);
  for (int i = 0; i < ssYM2413::kChannels; ++i) {
    const ssChannelInfo* info = chip->GetChannelInfo(i);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, expected[i]);
    EXPECT_EQ(info->status, 0);
    EXPECT_EQ(info->note, 57);
    EXPECT_EQ(info->pan, 10);
    EXPECT_EQ(info->flags, 0x8088u);
    EXPECT_EQ(info->decay, 1);
    EXPECT_EQ(info->real_chip, 0);
  }
  // An index outside 0-13 gives null, on either side.
  EXPECT_EQ(chip->GetChannelInfo(14), nullptr);
  EXPECT_EQ(chip->GetChannelInfo(-1), nullptr);
  auto second = MakeChip(0, true);
  EXPECT_STREQ(second->GetChannelInfo(0)->name, "YMZ281B Ch1");
  EXPECT_STREQ(second->GetChannelInfo(11)->name, "YMZ281B RHY-TOM");
}

TEST(YM2413View, NotesFollowBlockAndFNumber) {
  // Note of F x 2^(block - 1) x clock / 72 / 2^18 Hz (57 = 440 Hz).
  struct Case {
    // Notes round to the nearest semitone: block 7 with 0x1FF is about 6202 Hz, or 102.8, and
    // gives 103. One block up doubles the frequency and adds 12, from 57 to 69. F-number 0 and
    // tones far below the range give 0.
    int block, fnum;
    uint8_t note;
  } cases[] = {{4, 0x120, 57}, {4, 0x0AC, 48}, {5, 0x120, 69}, {2, 0x16C, 37}, {7, 0x1FF, 103}, {0, 0x001, 0},
               {4, 0x000, 0}};
  auto chip = MakeChip();
  for (const Case& c : cases) {
    // The F-number is split: the low eight bits go to 0x13 and the ninth to bit 0 of 0x23, below
    // the block. Both are written in every case, so nothing is left from the previous one.
    Reg(*chip, 0x13, c.fnum & 0xFF);
    Reg(*chip, 0x23, (c.block << 1) | (c.fnum >> 8));
    EXPECT_EQ(chip->GetChannelInfo(3)->note, c.note) << c.block << " " << c.fnum;
    // GetNote takes block and F-number packed in one number, with the block above the nine
    // F-number bits: block 4 and 0x120 give 2336.
    EXPECT_EQ(chip->GetNote(c.block * 512 + c.fnum), c.note);
  }
  EXPECT_EQ(chip->GetChannelInfo(3)->status, 0);  // no key bit written
}

TEST(YM2413View, KeyBitsOfMelodyChannels) {
  auto chip = MakeChip();
  Reg(*chip, 0x21, 0x19);
  // A key-on sets all eight bits of status. A key-off clears the low seven and leaves the top bit,
  // which marks an event the view has not taken yet: 255 becomes 0x80, but 0x01 becomes 0.
  EXPECT_EQ(chip->GetChannelInfo(1)->status, 255);
  chip->GetChannelInfo(1)->status = 0x01;  // the view took the event
  Reg(*chip, 0x21, 0x1B);                  // still keyed: no new event
  EXPECT_EQ(chip->GetChannelInfo(1)->status, 0x01);
  Reg(*chip, 0x21, 0x0B);
  EXPECT_EQ(chip->GetChannelInfo(1)->status, 0x00);
  Reg(*chip, 0x21, 0x1B);
  Reg(*chip, 0x21, 0x0B);
  EXPECT_EQ(chip->GetChannelInfo(1)->status, 0x80);  // an unseen short note survives
}

TEST(YM2413View, RhythmModeDrivesTheVoiceRecords) {
  auto chip = MakeChip();
  Reg(*chip, 0x27, 0x18);  // channel 8 keyed before rhythm mode
  EXPECT_EQ(chip->GetChannelInfo(7)->status, 255);
  Reg(*chip, 0x0E, 0x20);
  // Turning rhythm mode on ends the key of melody channel 7 like a key-off, so the unseen event
  // remains as 0x80.
  EXPECT_EQ(chip->GetChannelInfo(7)->status, 0x80);
  // In rhythm mode 0x26-0x28 change the notes of records 6-8 but not their
  // status.
  for (int c = 6; c < 9; ++c) chip->GetChannelInfo(c)->status = 0;
  Reg(*chip, 0x16, 0x20);
  Reg(*chip, 0x26, 0x19);
  Reg(*chip, 0x17, 0xAC);
  Reg(*chip, 0x27, 0x18);
  Reg(*chip, 0x28, 0x1F);
  EXPECT_EQ(chip->GetChannelInfo(6)->note, chip->GetNote(4 * 512 + 0x120));
  EXPECT_EQ(chip->GetChannelInfo(7)->note, chip->GetNote(4 * 512 + 0xAC));
  // Register 0x18 was not written, so its low byte counts as 0: 0x1F gives block 7 and F-number
  // 0x100.
  EXPECT_EQ(chip->GetChannelInfo(8)->note, chip->GetNote(7 * 512 + 0x100));
  for (int c = 6; c < 9; ++c) EXPECT_EQ(chip->GetChannelInfo(c)->status, 0) << c;
  // The 0x0E bits key records 9-13: BD 4, SD 3, TOM 2, TC 1, HH 0.
  struct Step {
    int value;
    // Status carries over from step to step, so the order is part of the test. Going from 0x31 to
    // 0x2B releases BD (255 to 0x80), keys SD and TC, and leaves HH at 255 because its bit stays
    // set.
    uint8_t status[5];  // BD, SD, TOM, TC, HH
  } steps[] = {
      {0x30, {255, 0, 0, 0, 0}},      {0x31, {255, 0, 0, 0, 255}},   {0x2B, {0x80, 255, 0, 255, 255}},
      {0x25, {0x80, 0x80, 255, 0x80, 255}}, {0x20, {0x80, 0x80, 0x80, 0x80, 0x80}},
  };
  for (const Step& s : steps) {
    Reg(*chip, 0x0E, s.value);
    for (int v = 0; v < 5; ++v)
      EXPECT_EQ(chip->GetChannelInfo(ssYM2413::kBD + v)->status, s.status[v]) << std::hex << s.value << " " << v;
  }
  // Leaving rhythm mode ends the voices' key-on but keeps an unseen event.
  Reg(*chip, 0x0E, 0x3F);
  // Stands for a key-on whose event the view has taken: the top bit is clear and the low seven are
  // set.
  chip->GetChannelInfo(ssYM2413::kSD)->status = 0x7F;
  // The five key bits are still set in 0x1F, yet every voice is released because the rhythm mode
  // bit 0x20 is gone. SD goes from 0x7F to 0, the others from 255 to 0x80.
  Reg(*chip, 0x0E, 0x1F);
  for (int v = 0; v < 5; ++v) {
    const uint8_t expected = v == 1 ? 0x00 : 0x80;
    EXPECT_EQ(chip->GetChannelInfo(ssYM2413::kBD + v)->status, expected) << v;
  }
  // Rhythm mode off: channels 6-8 key their records again.
  Reg(*chip, 0x26, 0x19);
  EXPECT_EQ(chip->GetChannelInfo(6)->status, 255);
}

TEST(YM2413View, VolumeNibblesMoveTheMeters) {
  // (register, value) -> (record, level) pairs.
  struct Case {
    // A volume nibble n is an attenuation and gives the level (15 - n) x 8: 7 gives 64 and 15
    // gives 0. In 0x37 and 0x38 the high nibble drives a second rhythm voice, so 0x3C sets SD to
    // 24 and HH to 96; in 0x36 it moves no meter.
    int reg, value;
    std::vector<std::pair<int, int>> levels;
  } cases[] = {
      {0x30, 0x10, {{0, 120}}},
      {0x35, 0x3F, {{5, 0}}},
      {0x32, 0x07, {{2, 64}}},
      {0x36, 0x52, {{6, 104}, {ssYM2413::kBD, 104}}},
      {0x37, 0x3C, {{7, 24}, {ssYM2413::kSD, 24}, {ssYM2413::kHH, 96}}},
      {0x38, 0xF0, {{8, 120}, {ssYM2413::kTC, 120}, {ssYM2413::kTOM, 0}}},
  };
  for (const Case& c : cases) {
    auto chip = MakeChip();
    Reg(*chip, c.reg, c.value);
    // The rhythm records move here although rhythm mode was not switched on.
    for (auto [record, level] : c.levels) {
      const ssChannelInfo* info = chip->GetChannelInfo(record);
      EXPECT_EQ(info->levels[0], level) << std::hex << c.reg << " " << std::dec << record;
      EXPECT_EQ(info->levels[1], level) << std::hex << c.reg << " " << std::dec << record;
      EXPECT_EQ(info->levels[2], 0) << record;
    }
  }
}

TEST(YM2413View, RegisterDumpComesFromTheMirror) {
  auto chip = MakeChip();
  EXPECT_EQ(chip->GetRegisterAreaSize(), 256);
  Reg(*chip, 0x00, 0x21);
  Reg(*chip, 0x38, 0x77);
  Reg(*chip, 0xFF, 0x42);  // beyond the chip's registers: mirrored only
  // The latch holds the register number last selected, not the value written to it.
  EXPECT_EQ(chip->GetLatch(), 0xFF);
  uint8_t dump[300] = {};
  // The result is the number of bytes copied, cut to what is left of the 256: 300 requested from
  // offset 0 gives 256, 8 from 0xFC gives 4, and offset 256 gives 0.
  EXPECT_EQ(chip->DumpRegisters(dump, 300, 0), 256);
  EXPECT_EQ(dump[0x00], 0x21);
  EXPECT_EQ(dump[0x38], 0x77);
  EXPECT_EQ(dump[0xFF], 0x42);
  EXPECT_EQ(chip->DumpRegisters(dump, 8, 0xFC), 4);
  EXPECT_EQ(chip->DumpRegisters(dump, 8, 256), 0);
  EXPECT_EQ(chip->Read(0), 0xFF);
  EXPECT_EQ(chip->Read(1), 0xFF);
}

}  // namespace

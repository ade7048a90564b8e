// The YM2610 on its two engines: ports, mirror and view, the factory, FM
// pitch, ADPCM-A and ADPCM-B playback from the ROMs, and the engine pool.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sound/fm/engines/fmsyn_opna.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ym2610_fmx.h"
#include "tests/sound/fm/ym2610/opnb_fixture.h"

using namespace opnbtest;

namespace {

// Drives the chip through its ports on each software engine and compares channel records, register
// reads and rendered sound with values worked out from the clock. Sound tests build a chip, set up
// a voice or key a sample, render, then measure peak, energy or the strongest frequency. Port
// tests use a spy chip, whose recorded writes show what passed on to the engine even where the
// register mirror stayed unchanged. The fmsyn engine has a single slot, so a chip has to be
// destroyed before another can get a working one.
std::unique_ptr<ssYM2610> MakeSpy(int engine) {
  ResetSettings();
  std::unique_ptr<ssYM2610> chip;
  if (engine == SS_ENGINE_FMX) chip = std::make_unique<Spy<ssym2610_fmx>>(1, 2, ssTaskChipSettings());
  else chip = std::make_unique<Spy<ssym2610_fmsyn>>(1, 2, ssTaskChipSettings());
  chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  return chip;
}

// Tries the fmx spy first and then casts to the fmsyn spy by reference, which throws for other
// types, so pass only chips from MakeSpy. The list belongs to the chip and dies with it.
const std::vector<std::pair<int, int>>& EngineWrites(ssYM2610& chip) {
  if (auto* f = dynamic_cast<Spy<ssym2610_fmx>*>(&chip)) return f->engine;
  return dynamic_cast<Spy<ssym2610_fmsyn>&>(chip).engine;
}

}  // namespace

TEST(YM2610, FactoryNamesChannelsAndOutputs) {
  struct Case {
    int engine, model;
    const char* name;
    bool fmx;
  } cases[] = {{SS_ENGINE_FMSYN, 0, "YM2610", false}, {SS_ENGINE_FMX, 0, "YM2610", true},
               {SS_ENGINE_FMSYN, 1, "YMF286", false}, {SS_ENGINE_CLASSIC, 0, "YM2610", false}};
  for (const Case& c : cases) {
    auto chip = Make(c.engine, nullptr, c.model);
    EXPECT_EQ(dynamic_cast<ssym2610_fmx*>(chip.get()) != nullptr, c.fmx) << c.engine;
    EXPECT_TRUE(chip->HasEngine());
    EXPECT_EQ(chip->GetName(), c.name);
    // Four FM, three SSG, six ADPCM-A and one ADPCM-B record, in that order; the indexes below
    // follow from it.
    EXPECT_EQ(chip->GetChannelCount(), 14);
    const std::string n = c.name;
    EXPECT_EQ(std::string(chip->GetChannelInfo(0)->name), n + " FM Ch1");
    EXPECT_EQ(std::string(chip->GetChannelInfo(3)->name), n + " FM Ch4");
    EXPECT_EQ(std::string(chip->GetChannelInfo(4)->name), n + " SSG ChA");
    EXPECT_EQ(std::string(chip->GetChannelInfo(7)->name), n + " ADPCM-A Ch1");
    EXPECT_EQ(std::string(chip->GetChannelInfo(12)->name), n + " ADPCM-A Ch6");
    EXPECT_EQ(std::string(chip->GetChannelInfo(13)->name), n + " ADPCM-B");
    EXPECT_EQ(chip->GetChannelInfo(14), nullptr);
    EXPECT_EQ(chip->GetChannelInfo(-1), nullptr);
    EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32);
    // Compares two truth values, so an fmx chip must have exactly one output and an fmsyn chip
    // must not.
    EXPECT_EQ(chip->GetOutputCount() == 1, c.fmx);
    EXPECT_EQ(chip->GetRegisterAreaSize(), 512);
    EXPECT_DOUBLE_EQ(chip->GetTick(), 72.0 / (kClock / 2));
  }
  // The ini key picks the engine.
  ResetSettings();
  // Set after ResetSettings and before Create, which looks the engine up when it is given
  // SS_ENGINE_SETTING.
  ssSoundTask::GetInstance().GetSettings().ym2610_type = 4;
  std::unique_ptr<ssYM2610> chip(ssYM2610::Create(1, 2, 0, SS_ENGINE_SETTING, ssTaskChipSettings()));
  EXPECT_NE(dynamic_cast<ssym2610_fmx*>(chip.get()), nullptr);
}

TEST(YM2610, DataPortOfTheOtherPartReachesOnlyTheEngine) {
  for (int engine : kEngines) {
    auto chip = MakeSpy(engine);
    // The accessor returns a const list, but the test must empty it between steps. The reference
    // stays valid while the chip lives.
    auto& writes = const_cast<std::vector<std::pair<int, int>>&>(EngineWrites(*chip));
    // Port 1 right after port 2: the part-1 latch (0xB5) is used.
    chip->Write(0, 0xB5);
    chip->Write(2, 0x41);
    writes.clear();
    chip->Write(1, 0x80);
    // The mirror and the pan record ignore the write, although the engine receives it below with
    // the part-1 address.
    EXPECT_EQ(chip->GetRegister(0xB5), 0) << EngineName(engine);
    EXPECT_EQ(chip->GetChannelInfo(0)->pan, 10);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], std::make_pair(0xB5, 0x80));
    // Port 3 right after port 0: the part-2 latch (0x41).
    chip->Write(0, 0x28);
    writes.clear();
    chip->Write(3, 0x22);
    // The port-3 byte is paired with 0x41 from the earlier port-2 write, not with the 0x28 just
    // latched on port 0, so no key event follows either.
    EXPECT_EQ(chip->GetRegister(0x141), 0);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], std::make_pair(0x141, 0x22));
    EXPECT_EQ(chip->GetChannelInfo(0)->status, 0);
  }
}

TEST(YM2610, Port1ReadsMirrorBelow16AndTheLastByteAbove) {
  for (int engine : kEngines) {
    auto chip = Make(engine);
    Reg(*chip, 0x02, 0x5A);
    chip->Write(0, 0x02);
    EXPECT_EQ(chip->Read(1), 0x5A) << EngineName(engine);
    Reg(*chip, 0x30, 0x12);
    chip->Write(2, 0x77);
    chip->Write(0, 0x10);
    // Address writes count as the last byte too: the result is the 0x10 just latched, neither the
    // 0x12 stored at 0x30 nor the 0x77 sent to port 2.
    EXPECT_EQ(chip->Read(1), 0x10) << EngineName(engine);
    Reg(*chip, 0x120, 0x33);
    chip->Write(0, 0x40);
    EXPECT_EQ(chip->Read(1), 0x40);
    uint8_t dump[4] = {};
    EXPECT_EQ(chip->DumpRegisters(dump, 4, 0x11E), 4);
    // The dump starts at 0x11E, so register 0x120 lands at index 2.
    EXPECT_EQ(dump[2], 0x33);
    // An offset at the very end of the 512-byte area copies nothing.
    EXPECT_EQ(chip->DumpRegisters(dump, 4, 512), 0);
  }
}

TEST(YM2610, KeyStatusNotesAndPans) {
  for (int engine : kEngines) {
    auto chip = Make(engine);
    // F-number 0 shows note 0 at every block.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(chip->GetNote(b * 2048), 0);
    // The high byte with the block comes first, as it takes effect with the low-byte write.
    Regs(*chip, {{0x1A5, 0x20}, {0x1A1, 0x00}});
    EXPECT_EQ(chip->GetChannelInfo(2)->note, 0);
    // Channel 4 (part 2, slot 2) keyed: 255; keyed again while lit: kept;
    // key-off keeps bit 7 only.
    Reg(*chip, 0x28, 0xF6);
    EXPECT_EQ(chip->GetChannelInfo(3)->status, 255) << EngineName(engine);
    // A value other than 255 is planted so that a second key-on which relit the channel would
    // show.
    chip->GetChannelInfo(3)->status = 0x81;
    Reg(*chip, 0x28, 0xF6);
    EXPECT_EQ(chip->GetChannelInfo(3)->status, 0x81);
    chip->GetChannelInfo(3)->status = 0x85;
    Reg(*chip, 0x28, 0x06);
    // 0x85 & 0x80 leaves 0x80.
    EXPECT_EQ(chip->GetChannelInfo(3)->status, 0x80);
    // Slots 0 and 3 are not channels of this chip.
    Reg(*chip, 0x28, 0xF0);
    Reg(*chip, 0x28, 0xF3);
    for (int i = 0; i < 4; ++i) EXPECT_NE(chip->GetChannelInfo(i)->status, 255) << i;
    // ADPCM-B and ADPCM-A pan codes 0, 19, 1, 10.
    const uint8_t pans[4] = {0, 19, 1, 10};
    for (int code = 0; code < 4; ++code) {
      Reg(*chip, 0x11, code << 6);
      EXPECT_EQ(chip->GetChannelInfo(13)->pan, pans[code]) << code;
      // 0x10A is ADPCM-A channel index 2, which is record 7 + 2 = 9. The low bits hold the level
      // and must not disturb the pan.
      Reg(*chip, 0x10A, (code << 6) | 0x1F);
      EXPECT_EQ(chip->GetChannelInfo(9)->pan, pans[code]) << code;
      Reg(*chip, 0x1B4 + 1, code << 6);
      EXPECT_EQ(chip->GetChannelInfo(2)->pan, pans[code]) << code;
    }
  }
}

TEST(YM2610, FmToneFollowsBlockAndFNumber) {
  struct Case {
    int channel, block, fnum;
  } cases[] = {{0, 4, 1038}, {1, 2, 1200}, {2, 5, 700}, {3, 3, 1700}};
  for (int engine : kEngines) {
    for (const Case& c : cases) {
      // A fresh chip for each case keeps earlier voices out of the spectrum and frees the fmsyn
      // slot at the end of each round.
      auto chip = Make(engine);
      opnbtest::SineVoice(*chip, c.channel, c.block, c.fnum);
      const auto x = RenderMix(*chip, 65536, 0);
      EXPECT_NEAR(Cents(PeakFrequency(x, kRate), OpnbHz(c.block, c.fnum)), 0.0, 5.0)
          << EngineName(engine) << " channel " << c.channel;
      EXPECT_GT(Peak(x), 1000.0) << EngineName(engine);
      const ssChannelInfo* info = chip->GetChannelInfo(c.channel);
      // Block and F-number are packed as in the registers: block 4 with 1038 gives 4 * 2048 + 1038
      // = 9230.
      EXPECT_EQ(info->note, chip->GetNote(c.block * 2048 + c.fnum));
      EXPECT_EQ(info->status, 0xFF);
    }
  }
}

// A test-encoded ADPCM-A sample plays and, at its end, sets its channel's
// flag in the port-2 status.
TEST(YM2610, AdpcmASamplePlaysAndFlagsItsEnd) {
  const Roms roms;
  for (int engine : kEngines) {
    for (int k : {0, 4}) {
      auto chip = Make(engine, &roms);
      KeyAdpcmA(*chip, k);
      EXPECT_EQ(chip->GetChannelInfo(7 + k)->status, 255);
      EXPECT_EQ(chip->Read(2) & (1 << k), 0) << EngineName(engine);
      // 512 samples at clock / 432 last 27.6 ms.
      const auto x = WithoutDc(RenderMix(*chip, kRate / 50));
      EXPECT_GT(Energy(x), 100.0) << EngineName(engine) << " channel " << k;
      RenderMix(*chip, kRate / 20);
      EXPECT_NE(chip->Read(2) & (1 << k), 0) << EngineName(engine) << " channel " << k;
      // Dump: the record keeps only bit 7.
      Reg(*chip, 0x100, 0x80 | (1 << k));
      EXPECT_EQ(chip->GetChannelInfo(7 + k)->status, 0x80);
    }
  }
}

// ADPCM-B plays its ROM at delta-N / 65536 of the FM rate (clock / 144),
// shows the note of delta-N and flags its end on port 2.
TEST(YM2610, AdpcmBPlaysFromTheRomAtItsDeltaN) {
  const Roms roms;
  for (int engine : kEngines) {
    for (int dn : {0x4000, 0x6000}) {
      auto chip = Make(engine, &roms);
      KeyAdpcmB(*chip, dn);
      const ssChannelInfo* info = chip->GetChannelInfo(13);
      EXPECT_EQ(info->status, 255);
      const double hz = dn * 440.0 / 21866.0;
      // Note 57 stands for 440 Hz and the 0.5 rounds. Delta-N 0x4000 gives about 329.7 Hz, five
      // semitones lower, so note 52; 0x6000 gives 59.
      EXPECT_EQ(info->note, int(12 * std::log2(hz / 440.0) + 57 + 0.5)) << dn;
      // Samples per second: 0x4000 is a quarter of 65536, so a quarter of the FM rate. Dividing by
      // the sample's period gives the expected tone.
      const double rate = kClock / 144.0 * dn / 65536.0;
      const auto x = RenderMix(*chip, 16384);
      EXPECT_NEAR(Cents(PeakFrequency(x, kRate, 16384), rate / Roms::kAdpcmBPeriod), 0.0, 10.0)
          << EngineName(engine) << " delta-N " << dn;
      EXPECT_GT(Peak(x), 1000.0);
      EXPECT_EQ(chip->Read(2) & 0x80, 0);
      // Enough frames for 8192 samples at this rate plus 2048 spare, on top of the 16384 already
      // rendered, during which the flag had to stay clear.
      RenderMix(*chip, unsigned(8192 / rate * kRate) + 2048);
      EXPECT_NE(chip->Read(2) & 0x80, 0) << EngineName(engine);
    }
  }
}

TEST(YM2610, PartVolumesAndMutesReachTheEngines) {
  const Roms roms;
  for (int engine : kEngines) {
    auto chip = Make(engine, &roms);
    opnbtest::SineVoice(*chip, 0, 4, 1038);
    const double full = Energy(RenderMix(*chip, 8192));
    // Operator 1 reaches the output one sample late: that sample was made
    // before the mute.
    chip->SetMuteMask(1);
    RenderMix(*chip, 1);
    EXPECT_LT(Energy(RenderMix(*chip, 8192)), full / 100) << EngineName(engine);
    // Unmuted first, so that the silence measured next comes from the part volume alone.
    chip->SetMuteMask(0);
    chip->SetPartVolume(0, -192);
    RenderMix(*chip, 1);
    EXPECT_LT(Energy(RenderMix(*chip, 8192)), full / 100) << EngineName(engine);
    // ADPCM-B muted by its bit (13).
    auto b = Make(engine, &roms);
    b->SetMuteMask(1ull << 13);
    KeyAdpcmB(*b, 0x4000);
    EXPECT_LT(Peak(RenderMix(*b, 4096)), 50.0) << EngineName(engine);
    EXPECT_EQ(b->EngineMask(1ull << 13), 1u << ssYM2610::kEngineAdpcmB);
    // The four FM channels sit at engine positions 1, 2, 4 and 5, so 0xF spreads out to binary
    // 110110. Positions 0 and 3 are the ones this chip lacks.
    EXPECT_EQ(b->EngineMask(0xF), 0x36u);
    EXPECT_EQ(b->EngineMask(1ull << 7), 1u << ssYM2610::kEngineAdpcmAShift);
    EXPECT_EQ(b->EngineMask(1ull << 4), 1u << ssYM2610::kEngineSsgShift);
  }
}

TEST(YM2610, SecondFmsynChipFailsSilentlyAndReachesNoOtherEngine) {
  auto first = Make(SS_ENGINE_FMSYN);
  ASSERT_TRUE(first->HasEngine());
  std::unique_ptr<ssYM2610> second(ssYM2610::Create(1, 2, 0, SS_ENGINE_FMSYN, ssTaskChipSettings()));
  EXPECT_FALSE(second->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
  EXPECT_FALSE(second->HasEngine());
  // Every kind of call is made on the chip without an engine; none may fail or end up in the
  // engine that the first chip holds.
  opnbtest::SineVoice(*second, 0, 4, 1038);
  KeyAdpcmB(*second, 0x4000);
  Regs(*second, {{0x08, 15}, {0x07, 0x3E}, {0x00, 100}});
  second->SetPartVolume(0, 10);
  EXPECT_EQ(Peak(RenderMix(*second, 1024)), 0.0);
  EXPECT_EQ(second->Read(2), 0);
  // The first chip was never keyed, so a sound or flag here would mean the second chip's writes
  // had leaked into it.
  EXPECT_EQ(Peak(RenderMix(*first, 1024)), 0.0);
  EXPECT_EQ(first->Read(2), 0);
  // fmx chips take no slot.
  auto fmx = Make(SS_ENGINE_FMX);
  EXPECT_TRUE(fmx->HasEngine());
  // The slot given back serves the next chip.
  first.reset();
  auto next = Make(SS_ENGINE_FMSYN);
  EXPECT_TRUE(next->HasEngine());
  // The cast is valid because the factory was asked for the fmsyn engine. Slot 0 shows that the
  // freed slot is used again.
  EXPECT_EQ(static_cast<ssym2610_fmsyn*>(next.get())->GetSlot(), 0);
}

/*
 * Runs ssYM2608 on the fmsyn, classic and fmx engines and checks it from outside, through its
 * ports, its view records and its sound. A test gets a chip from Make, which resets the settings
 * first, writes registers, and then either reads the records back or renders frames and measures
 * pitch and peak. Key and pan records change as soon as a register is written, but the end of an
 * ADPCM sample shows only after rendering. Record numbers depend on the options: the slot view
 * adds three and the ADPCM unit one. Chips are destroyed at the end of each loop pass, which
 * matters because fmsyn engines come from a limited set of slots.
 */
#include "sound/fm/ym2608.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/engines/fmsyn_opna.h"
#include "sound/fm/ym2608_fmx.h"
#include "tests/sound/fm/ym2608/opna_fixture.h"
#include "tests/support/deltat_encoder.h"

using namespace opnatest;

namespace {

TEST(YM2608, AlgorithmSevenToneFollowsBlockAndFNumber) {
  // The channels cover both register parts, 0-2 on the first and 3-5 on the second, with a
  // different block and F-number for each.
  struct Case {
    int channel, block, fnum;
  } cases[] = {{0, 4, 1038}, {2, 2, 1200}, {3, 5, 700}, {5, 3, 1700}, {4, 6, 900}};
  for (int engine : kEngines) {
    for (const Case& c : cases) {
      auto chip = Make(engine);
      ASSERT_TRUE(chip->HasEngine()) << EngineName(engine);
      SineVoice(*chip, c.channel, c.block, c.fnum);
      // 65,536 frames are about 1.5 s, long enough to place the peak within the 5 cents allowed.
      const auto x = RenderMix(*chip, 65536, 0);
      EXPECT_NEAR(Cents(PeakFrequency(x, kRate), OpnaHz(c.block, c.fnum)), 0.0, 5.0)
          << EngineName(engine) << " channel " << c.channel << " block " << c.block << " fnum " << c.fnum;
      EXPECT_GT(Peak(x), 1000.0) << EngineName(engine);
      const ssChannelInfo* info = chip->GetChannelInfo(c.channel);
      // GetNote takes block and F-number packed as in the 0xA4/0xA0 register pair: 4 x 2048 + 1038
      // = 0x240E.
      EXPECT_EQ(info->note, chip->GetNote(c.block * 2048 + c.fnum));
      EXPECT_EQ(info->status, 0xFF);
      EXPECT_EQ(info->pan, 10);
    }
  }
  // 1038 at block 4 is 440.1 Hz on an 8 MHz chip: note 57.
  EXPECT_EQ(Make(SS_ENGINE_FMSYN)->GetNote(4 * 2048 + 1038), 57);
}

// SSG channel A with tone period TP sounds at clock / (64 TP).
TEST(YM2608, SsgToneAtAQuarterOfTheClock) {
  for (int engine : kEngines) {
    auto chip = Make(engine);
    // The period is 0x100 = 256, so the tone is 8,000,000 / (64 x 256) = 488.3 Hz. Mixer bits are
    // active low: 0x3E opens tone A and nothing else.
    Regs(*chip, {{0x00, 0x00}, {0x01, 0x01}, {0x07, 0x3E}, {0x08, 0x0F}});
    // The fmx engine mixes everything into one output. The others have FM on output 0, which is
    // skipped so that only the SSG is measured.
    const unsigned from = engine == SS_ENGINE_FMX ? 0 : 1;
    // The mean is removed because the offset of a one-sided square could outweigh the tone in the
    // spectrum.
    const auto x = WithoutDc(RenderMix(*chip, 65536, from));
    EXPECT_NEAR(Cents(PeakFrequency(x, kRate), kClock / (64.0 * 256)), 0.0, 5.0) << EngineName(engine);
    EXPECT_EQ(chip->GetSsg()->GetToneClock(), int(kClock / 8));
  }
}

TEST(YM2608, PortsIdentificationMirrorAndDump) {
  for (int engine : kEngines) {
    auto chip = Make(engine);
    // Address 0xFF selects the identification, which reads as 1 on data port 1.
    chip->Write(0, 0xFF);
    EXPECT_EQ(chip->Read(1), 1) << EngineName(engine);
    Reg(*chip, 0x05, 0x0A);
    chip->Write(0, 0x05);
    EXPECT_EQ(chip->Read(1), 0x0A);
    Reg(*chip, 0x40, 0x33);
    EXPECT_EQ(chip->Read(1), 0x33) << "the last byte written";
    // The address byte is itself a written byte, so 0x01 comes back here and not the earlier 0x33.
    chip->Write(2, 0x01);
    EXPECT_EQ(chip->Read(3), 0x01) << "the last byte written";
  }
  auto chip = Make(SS_ENGINE_FMSYN);
  // These two registers hold start values in the mirror before the program has written anything.
  EXPECT_EQ(chip->GetRegister(0x29), 0x1F);
  EXPECT_EQ(chip->GetRegister(0x110), 0x1C);
  Reg(*chip, 0x1FD, 0xAB);
  uint8_t dump[16] = {};
  // A dump is cut at the end of the 512 registers: from 500 only 12 bytes remain of the 16 asked.
  // 0x1FD is 509, hence index 9. Starting at 512 copies nothing.
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 500), 12);
  EXPECT_EQ(dump[9], 0xAB);
  EXPECT_EQ(chip->DumpRegisters(dump, 16, 512), 0);
  EXPECT_EQ(chip->GetRegisterAreaSize(), 512);
}

TEST(YM2608, PrescalerSelectionSetsTicksSsgClockAndNotes) {
  const double half = kClock / 2;
  // The steps run in order on one chip, and their order matters: 0x2D after 0x2E keeps the divider
  // at 3, while 0x2D after 0x2F sets it to 6. Tick lengths are in clocks of half the master clock,
  // so 72 means 72 / 4,000,000 s = 18 microseconds.
  struct Step {
    int address;
    double tick_clocks;
    int ssg_divider, fm_divider;
  } steps[] = {{0x2E, 36, 2, 3}, {0x2D, 36, 2, 3}, {0x2F, 24, 1, 2}, {0x2D, 72, 4, 6}};
  for (int engine : kEngines) {
    auto chip = Make(engine);
    // Taken before the first step, while the chip still has its default prescaler.
    const int note_default = chip->GetNote(4 * 2048 + 1038);
    for (const Step& s : steps) {
      chip->Write(0, s.address);
      EXPECT_DOUBLE_EQ(chip->GetTick(), s.tick_clocks / half) << EngineName(engine) << std::hex << s.address;
      EXPECT_EQ(chip->GetSsg()->GetToneClock(), int(half) / s.ssg_divider);
      EXPECT_EQ(chip->GetFmDivider(), s.fm_divider);
    }
    chip->Write(0, 0x2E);
    // The last step left the divider at 6; 0x2E halves it to 3, which doubles every frequency and
    // raises the note by 12.
    EXPECT_EQ(chip->GetNote(4 * 2048 + 1038), note_default + 12);
  }
  // The octave must be heard as well as shown, so each engine renders the same tone with the
  // prescaler already switched.
  for (int engine : kEngines) {
    auto c = Make(engine);
    c->Write(0, 0x2E);
    SineVoice(*c, 0, 4, 1038);
    EXPECT_NEAR(Cents(PeakFrequency(RenderMix(*c, 65536), kRate), 2 * OpnaHz(4, 1038)), 0, 5)
        << EngineName(engine);
  }
}

TEST(YM2608, RecordsAndChannelCounts) {
  // The base is 6 FM + 3 SSG + 1 ADPCM + 6 rhythm = 16. The slot view puts four slot records in
  // place of FM channel 3, a gain of three.
  struct Case {
    bool adpcm, slot_view;
    int count;
  } cases[] = {{true, false, 16}, {false, false, 15}, {true, true, 19}, {false, true, 18}};
  for (const Case& c : cases) {
    Options o;
    o.adpcm = c.adpcm;
    o.slot_view = c.slot_view;
    auto chip = Make(SS_ENGINE_FMSYN, o);
    EXPECT_EQ(chip->GetChannelCount(), c.count) << c.adpcm << c.slot_view;
    const int fm = c.slot_view ? 9 : 6;
    EXPECT_STREQ(chip->GetChannelInfo(0)->name, "YM2608 FM Ch1");
    EXPECT_STREQ(chip->GetChannelInfo(fm - 1)->name, "YM2608 FM Ch6");
    EXPECT_STREQ(chip->GetChannelInfo(fm)->name, "YM2608 SSG ChA");
    // The ADPCM record, where there is one, sits between the SSG and the rhythm, so the index
    // moves on only in that case.
    int next = fm + 3;
    if (c.adpcm) {
      EXPECT_STREQ(chip->GetChannelInfo(next++)->name, "YM2608 ADPCM");
    }
    // Instrument names are padded to three letters, so the trailing space belongs to the name.
    EXPECT_STREQ(chip->GetChannelInfo(next)->name, "YM2608 RHY-BD ");
    EXPECT_EQ(chip->GetChannelInfo(next)->hold_time, 4u);
    EXPECT_STREQ(chip->GetChannelInfo(next + 5)->name, "YM2608 RHY-RIM");
    EXPECT_EQ(chip->GetChannelInfo(next + 6), nullptr);
    if (c.slot_view) {
      // The slots fill records 2-5, after channels 1 and 2, which moves channel 4 to record 6.
      for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(std::string(chip->GetChannelInfo(1 + k)->name), "YM2608 FM Ch3 SLOT" + std::to_string(k));
      EXPECT_STREQ(chip->GetChannelInfo(6)->name, "YM2608 FM Ch4");
    }
  }
}

TEST(YM2608, RhythmPanLevelAndKeys) {
  auto chip = Make(SS_ENGINE_FMSYN);
  // GetRhythmRecord() does not count the three SSG records; adding 3 gives the index
  // GetChannelInfo uses, 10 with these options.
  const int rhy = chip->GetRhythmRecord() + 3;
  // Bits 7-6 of the instrument register are left and right: neither gives pan 0, right alone 19,
  // left alone 1, and both the centre, 10.
  const struct {
    int bits, pan;
  } pans[] = {{0, 0}, {1, 19}, {2, 1}, {3, 10}};
  for (int i = 0; i < 6; ++i) {
    Reg(*chip, 0x18 + i, (pans[i % 4].bits << 6) | 0x1F);
    EXPECT_EQ(chip->GetChannelInfo(rhy + i)->pan, pans[i % 4].pan) << i;
  }
  // Pan 10: the level 0x1F << 2 on both sides.
  EXPECT_EQ(chip->GetChannelInfo(rhy + 3)->levels[0], 124);
  EXPECT_EQ(chip->GetChannelInfo(rhy + 3)->levels[1], 124);
  // Bits 0 and 2 key the first and third instruments; the second must stay untouched.
  Reg(*chip, 0x10, 0x05);
  EXPECT_EQ(chip->GetChannelInfo(rhy)->status, 255);
  EXPECT_EQ(chip->GetChannelInfo(rhy + 2)->status, 255);
  EXPECT_EQ(chip->GetChannelInfo(rhy + 1)->status, 0);
  // With bit 7 set the same register stops the instruments named instead of keying them. Bit 7 of
  // the status is masked out of the check, so only the low seven bits have to be zero.
  Reg(*chip, 0x10, 0x81);
  EXPECT_EQ(chip->GetChannelInfo(rhy)->status & 0x7F, 0);
}

// A 16 kHz sample on an 8 MHz chip plays at its own pitch with delta-N
// 21866: note 57. The record's note ends when the unit stops.
TEST(YM2608, AdpcmNoteAndEndOfPlayback) {
  for (int engine : kEngines) {
    auto chip = Make(engine);
    const int rec = chip->GetAdpcmRecord() + 3;
    // Delta-N is split over two registers: 21866 = 0x556A, low byte 0x6A, high byte 0x55.
    Regs(*chip, {{0x109, 21866 & 0xFF}, {0x10A, 21866 >> 8}});
    EXPECT_EQ(chip->GetChannelInfo(rec)->note, 57) << EngineName(engine);
    // A delta-N of zero has no pitch, and the record must show note 0 for it.
    Regs(*chip, {{0x109, 0}, {0x10A, 0}});
    EXPECT_EQ(chip->GetChannelInfo(rec)->note, 0);
    // 64 bytes of memory from address 0 (16 units of 4 bytes), played once.
    WriteMemory(*chip, Pattern(64), false);
    // Control 0x100 comes last because it starts playback; the addresses, delta-N and level have
    // to be in place by then.
    Regs(*chip, {{0x101, 0xC0}, {0x102, 0}, {0x103, 0}, {0x104, 15}, {0x105, 0}, {0x109, 21866 & 0xFF},
                 {0x10A, 21866 >> 8}, {0x10B, 0xFF}, {0x100, 0xA0}});
    EXPECT_EQ(chip->GetChannelInfo(rec)->status, 255) << EngineName(engine);
    EXPECT_EQ(chip->GetChannelInfo(rec)->pan, 10);
    EXPECT_EQ(chip->GetChannelInfo(rec)->levels[0], 127);
    // The 64 bytes hold 128 four-bit samples, about 7 ms or 305 output frames at this delta-N. 64
    // frames therefore end inside the sample, and the 4096 rendered next run well past it.
    RenderMix(*chip, 64);
    EXPECT_EQ(chip->GetChannelInfo(rec)->status, 255) << EngineName(engine) << ": still playing";
    // Bit 5 of the status on port 2 says that the ADPCM unit is playing.
    EXPECT_NE(chip->Read(2) & 0x20, 0) << EngineName(engine);
    RenderMix(*chip, 4096);
    EXPECT_EQ(chip->GetChannelInfo(rec)->status & 0x7F, 0) << EngineName(engine);
    // The fmx unit reports playing until the flags are reset.
    if (engine != SS_ENGINE_FMX) {
      EXPECT_EQ(chip->Read(2) & 0x20, 0) << EngineName(engine);
    }
  }
  // With a delta-N of 21866 at 4 MHz the sample plays an octave lower.
  Options o;
  o.clock = 4000000;
  auto slow = Make(SS_ENGINE_FMSYN, o);
  Regs(*slow, {{0x109, 21866 & 0xFF}, {0x10A, 21866 >> 8}});
  EXPECT_EQ(slow->GetChannelInfo(slow->GetAdpcmRecord() + 3)->note, 45);
}

// ---- factory, engines and slots -------------------------------------------------

TEST(YM2608, FactoryPicksTheEngineByNumberOrSettingAndNamesTheModel) {
  enum Kind { kFmsyn, kClassic, kFmx };
  auto kind = [](ssYM2608* c) {
    if (dynamic_cast<ssym2608_classic*>(c)) return kClassic;
    if (dynamic_cast<ssym2608_fmx*>(c)) return kFmx;
    EXPECT_NE(dynamic_cast<ssym2608_fmsyn*>(c), nullptr);
    return kFmsyn;
  };
  // An engine number of -1 defers to the setting; any other number overrides it. Unknown numbers
  // give fmsyn without looking at the setting, as {3, 1} shows: the setting asks for classic and
  // is ignored.
  struct Case {
    int engine, setting;
    Kind expected;
  } cases[] = {{0, 0, kFmsyn}, {1, 0, kClassic}, {2, 0, kFmsyn},   {3, 1, kFmsyn},  {4, 0, kFmx},
               {9, 0, kFmsyn}, {-1, 1, kClassic}, {-1, 4, kFmx}, {-1, 2, kFmsyn}, {-1, 0, kFmsyn}};
  for (const Case& c : cases) {
    ResetSettings();
    ssSoundTask::GetInstance().GetSettings().ym2608_type = c.setting;
    // Created directly and not through Make, which would reset the setting made on the line
    // before.
    std::unique_ptr<ssYM2608> chip(ssYM2608::Create(1, 2, 0, true, false, c.engine, ssTaskChipSettings()));
    EXPECT_EQ(kind(chip.get()), c.expected) << c.engine << " / " << c.setting;
  }
  // A model number outside 0-2 falls back to the YM2608 name.
  const struct {
    int model;
    const char* name;
  } models[] = {{0, "YM2608"}, {1, "YMF288"}, {2, "YMF297"}, {7, "YM2608"}};
  for (const auto& m : models) {
    for (int engine : kEngines) {
      Options o;
      o.model = m.model;
      auto chip = Make(engine, o);
      EXPECT_EQ(chip->GetName(), m.name);
      EXPECT_EQ(std::string(chip->GetChannelInfo(0)->name), std::string(m.name) + " FM Ch1");
      EXPECT_EQ(std::string(chip->GetChannelInfo(6)->name), std::string(m.name) + " SSG ChA")
          << EngineName(engine);
      EXPECT_EQ(std::string(chip->GetChannelInfo(10)->name), std::string(m.name) + " RHY-BD ");
      // The ADPCM record keeps the YM2608 name whatever the model.
      EXPECT_STREQ(chip->GetChannelInfo(9)->name, "YM2608 ADPCM");
    }
  }
}

TEST(YM2608, FmxRunsAtAnEighthOfTheClock) {
  Options o;
  o.clock = 7987200;
  auto chip = Make(SS_ENGINE_FMX, o);
  auto* fmx = static_cast<ssym2608_fmx*>(chip.get());
  EXPECT_EQ(fmx->GetChipRate(), 998400u);
  // The step is the output rate over the chip rate in 16.16 fixed point, rounded down: 44100 x
  // 65536 / 998400 = 2894. The product is taken in 64 bits because it exceeds a 32-bit int.
  EXPECT_EQ(fmx->GetStep(), uint32_t(uint64_t(kRate) * 65536 / 998400));
  EXPECT_EQ(chip->GetOutputCount(), 1);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO32);
}

TEST(YM2608, SixthFmsynChipFailsSilentlyAndReachesNoOtherEngine) {
  std::vector<std::unique_ptr<ssYM2608>> alive;
  for (int i = 0; i < 5; ++i) {
    alive.push_back(Make(SS_ENGINE_FMSYN));
    ASSERT_TRUE(alive.back()->HasEngine()) << i;
  }
  ResetSettings();
  // Make would drop the result of Init, which is what this test needs to see.
  std::unique_ptr<ssYM2608> sixth(ssYM2608::Create(1, 2, 0, true, false, SS_ENGINE_FMSYN, ssTaskChipSettings()));
  EXPECT_FALSE(sixth->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
  EXPECT_FALSE(sixth->HasEngine());
  // With no engine behind it, the chip still has to accept notes, volumes, mutes, rendering and
  // reads. It answers with silence and 0.
  SineVoice(*sixth, 0, 4, 1038);
  Regs(*sixth, {{0x08, 15}, {0x07, 0x3E}, {0x00, 100}, {0x11, 0x3F}, {0x18, 0xDF}, {0x10, 0x01}});
  sixth->SetPartVolume(0, 10);
  sixth->SetMuteMask(0);
  EXPECT_EQ(Peak(RenderMix(*sixth, 1024)), 0.0);
  EXPECT_EQ(sixth->ReadEngine(1), 0);
  // Silence from the other five shows that none of those writes landed in a neighbour's slot.
  for (auto& chip : alive) EXPECT_EQ(Peak(RenderMix(*chip, 1024)), 0.0);
  // A slot given back serves the next chip.
  alive.erase(alive.begin() + 2);
  auto next = Make(SS_ENGINE_FMSYN);
  EXPECT_TRUE(next->HasEngine());
  // Removing the third chip frees slot 2, the only one open, so the new chip must receive it.
  EXPECT_EQ(static_cast<ssym2608_fmsyn*>(next.get())->GetSlot(), 2);
}

TEST(YM2608, ClassicRhythmAndAdpcmSitAtTwiceTheFmGain) {
  auto chip = Make(SS_ENGINE_CLASSIC);
  auto* classic = static_cast<ssym2608_classic*>(chip.get());
  // Gains are fixed point with 256 as unity.
  EXPECT_EQ(classic->GetPartGain(0), 256);
  EXPECT_EQ(classic->GetPartGain(1), 512);
  EXPECT_EQ(classic->GetPartGain(2), 512);
  chip->SetPartVolume(3, -192);
  // Volumes and gains are numbered differently: volume part 3 controls gain 2.
  EXPECT_EQ(classic->GetPartGain(2), 0);
  chip->SetPartVolume(0, 40);
  // A volume of 40 gives the factor 10^0.5, the same that 20 gives in the next test, so the range
  // is capped. In numbers: 256 x 3.1623 + 0.5, cut to 810.
  EXPECT_EQ(classic->GetPartGain(0), int(std::trunc(256 * std::pow(10.0, 0.5) + 0.5)));
}

TEST(YM2608, PartVolumesScaleFmOnEveryEngine) {
  for (int engine : kEngines) {
    double peaks[3];
    const int levels[3] = {0, 20, -192};
    for (int i = 0; i < 3; ++i) {
      // A new chip for each level starts every tone from the same state, which makes the three
      // peaks comparable.
      auto chip = Make(engine);
      chip->SetPartVolume(0, levels[i]);
      SineVoice(*chip, 1, 4, 1038);
      peaks[i] = Peak(RenderMix(*chip, 8192, 0));
    }
    ASSERT_GT(peaks[0], 1000.0) << EngineName(engine);
    EXPECT_NEAR(peaks[1] / peaks[0], std::pow(10.0, 0.5), 0.1) << EngineName(engine);
    // -192 must mean exact silence, not merely a very small signal.
    EXPECT_EQ(peaks[2], 0.0) << EngineName(engine);
  }
}

// ---- ADPCM-B memory -------------------------------------------------------------

// With or without a memory image from the driver (the classic core then
// plays from one of its own); the classic core writes into the driver's.
TEST(YM2608, AdpcmMemoryWrittenThroughTheRegistersReadsBack) {
  for (int engine : kEngines) {
    for (bool with_image : {true, false}) {
      for (bool eight_bit : {false, true}) {
        // Declared before the chip so that it outlives it; an engine may go on using this memory
        // as its own.
        std::vector<uint8_t> driver(ssYM2608::kAdpcmMemory, 0);
        Options o;
        if (with_image) {
          o.image = driver.data();
          o.length = driver.size();
        }
        auto chip = Make(engine, o);
        const auto bytes = Pattern(300, eight_bit ? 7 : 3);
        WriteMemory(*chip, bytes, eight_bit);
        EXPECT_EQ(ReadMemory(*chip, bytes.size(), eight_bit), bytes)
            << EngineName(engine) << (eight_bit ? " 8-bit" : " byte") << (with_image ? " image" : "");
        // Left out for the 8-bit layout, which spreads the bits of each byte over eight planes, so
        // the buffer would not hold the bytes in their order.
        if (engine == SS_ENGINE_CLASSIC && with_image && !eight_bit) {
          EXPECT_EQ(std::vector<uint8_t>(driver.begin(), driver.begin() + 300), bytes);
        }
      }
    }
  }
}

TEST(YM2608, PreloadedImageReadsBackInEitherLayout) {
  for (int engine : kEngines) {
    for (bool eight_bit : {false, true}) {
      const auto original = Pattern(ssYM2608::kAdpcmMemory, 11);
      // The chip gets a copy because the conversion to bit planes rewrites an image in place; the
      // comparison needs the untouched bytes.
      std::vector<uint8_t> image = original;
      Options o;
      o.image = image.data();
      o.length = image.size();
      o.preload = true;
      o.eight_bit = eight_bit;
      auto chip = Make(engine, o);
      // Reading in the layout the image was loaded for undoes the conversion, so both layouts
      // return the same bytes.
      const auto got = ReadMemory(*chip, 256, eight_bit);
      EXPECT_EQ(got, std::vector<uint8_t>(original.begin(), original.begin() + 256))
          << EngineName(engine) << (eight_bit ? " 8-bit" : " byte");
    }
  }
}

TEST(YM2608, FmxMemoryStartsAt0x80AndStaysWritable) {
  auto chip = Make(SS_ENGINE_FMX);
  auto* fmx = static_cast<ssym2608_fmx*>(chip.get());
  EXPECT_EQ(fmx->GetAdpcmMemory()[0], 0x80);
  EXPECT_EQ(fmx->GetAdpcmMemory()[ssYM2608::kAdpcmMemory - 1], 0x80);
  // The fill has to be visible through the registers too, not only in the engine's buffer.
  EXPECT_EQ(ReadMemory(*chip, 4, false), std::vector<uint8_t>(4, 0x80));
  WriteMemory(*chip, {1, 2, 3}, false);
  EXPECT_EQ(fmx->GetAdpcmMemory()[1], 2);
}

// Bit n of byte i lands in bit (i & 7) of plane byte n x 32768 + i / 8; a
// short image is read only as far as it goes.
TEST(YM2608, BitPlanesOfAnImage) {
  std::vector<uint8_t> image(ssYM2608::kAdpcmMemory, 0);
  image[0] = 0x01;   // bit 0 of byte 0 -> plane 0, byte 0, bit 0
  image[9] = 0x80;   // bit 7 of byte 9 -> plane 7, byte 1, bit 1
  ssYM2608::ConvertToBitPlanes(image.data(), image.size(), true);
  EXPECT_EQ(image[0], 0x01);
  // Byte 9 goes to byte 9 / 8 = 1 of its plane, at bit 9 & 7 = 1, hence 0x02.
  EXPECT_EQ(image[7 * 32768 + 1], 0x02);
  // The old contents are replaced: this position now belongs to plane 0 and holds bit 0 of bytes
  // 72-79, all zero.
  EXPECT_EQ(image[9], 0x00);
  // A 16-byte image of 0xFF: planes start at 0, 32768, ...: only the first
  // 16 bytes come back, plane 0's first two bytes all ones.
  std::vector<uint8_t> small(16, 0xFF);
  ssYM2608::ConvertToBitPlanes(small.data(), small.size(), true);
  EXPECT_EQ(small[0], 0xFF);
  EXPECT_EQ(small[1], 0xFF);
  EXPECT_EQ(small[2], 0x00);
  std::vector<uint8_t> untouched(16, 0x5A);
  // With the flag false the data has the byte layout already and must come back unchanged.
  ssYM2608::ConvertToBitPlanes(untouched.data(), untouched.size(), false);
  EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0x5A));
}

// ADPCM-B playback of an uploaded sample: a sine encoded for the unit
// plays at the rate delta-N gives, delta-N x clock / (144 x 65536), on every
// engine.
TEST(YM2608, AdpcmPlaysAnUploadedSample) {
  // About 18,536 samples a second, so the sine of 32 samples a cycle is expected near 579 Hz.
  const double rate = 21866.0 * kClock / (144.0 * 65536.0);
  for (int engine : kEngines) {
    auto chip = Make(engine);
    // A sine of 1/32 of the sample rate, longer than the 65,536 frames
    // rendered.
    std::vector<int32_t> pcm(32000);
    // 32,000 samples last about 1.73 s at that rate, against 1.49 s rendered, so the measurement
    // never meets the end of the sample.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int32_t(12000 * std::sin(2 * M_PI * i / 32.0));
    const auto enc = deltat_test::Encode(pcm);
    WriteMemory(*chip, enc.bytes, false);
    // Stop address in the 4-byte units of the byte layout.
    const int stop = int(enc.bytes.size() / 4) - 1;
    Regs(*chip, {{0x101, 0xC0}, {0x102, 0}, {0x103, 0}, {0x104, stop & 0xFF}, {0x105, stop >> 8},
                 {0x109, 21866 & 0xFF}, {0x10A, 21866 >> 8}, {0x10B, 0xFF}, {0x100, 0xA0}});
    const auto x = WithoutDc(RenderMix(*chip, 65536));
    EXPECT_GT(Peak(x), 500.0) << EngineName(engine);
    EXPECT_NEAR(Cents(PeakFrequency(x, kRate, 65536, 100), rate / 32.0), 0.0, 5.0) << EngineName(engine);
  }
}

}  // namespace

// With the slot view, 0xA8-0xAA carry the notes of slots 3, 1 and 2, and
// 0xA2 that of slot 4 (of all four outside the special mode).
TEST(YM2608, SlotViewNotesFollowTheChannel3FNumbers) {
  for (int engine : kEngines) {
    Options o;
    o.slot_view = true;
    auto chip = Make(engine, o);
    // 0x27 = 0x40 turns on the special mode. In each pair the high byte (block and upper F-number
    // bits) goes first, since the low byte completes the value: 0x22 then 0x0E is block 4,
    // F-number 526.
    Regs(*chip, {{0x27, 0x40}, {0xAD, 0x22}, {0xA9, 0x0E}, {0xAE, 0x2A}, {0xAA, 0x0E}, {0xAC, 0x1A},
                 {0xA8, 0x0E}, {0xA6, 0x12}, {0xA2, 0x0E}});
    // Records 2-5 are slots 1-4, so the expected values follow slot order and not register order:
    // 0xA9, 0xAA, 0xA8, 0xA2.
    EXPECT_EQ(chip->GetChannelInfo(2)->note, chip->GetNote((0x22 << 8) + 0x0E)) << EngineName(engine);
    EXPECT_EQ(chip->GetChannelInfo(3)->note, chip->GetNote((0x2A << 8) + 0x0E));
    EXPECT_EQ(chip->GetChannelInfo(4)->note, chip->GetNote((0x1A << 8) + 0x0E));
    EXPECT_EQ(chip->GetChannelInfo(5)->note, chip->GetNote((0x12 << 8) + 0x0E));
    // Only the low byte is written again; the high byte 0x12 from before still applies, and with
    // the special mode off it sets all four slots.
    Regs(*chip, {{0x27, 0x00}, {0xA2, 0x0E}});
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(chip->GetChannelInfo(r)->note, chip->GetNote((0x12 << 8) + 0x0E)) << r;
  }
}

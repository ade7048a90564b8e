/*
 * Starts the Twin16 family's sound boards from small ROM images and checks latch, chip ports,
 * sample regions, output filter and S98 log against what each subtype should do. A test starts a
 * title through StartAs, then either pokes the bus itself with cpumem calls and
 * Twin16Driver::ReadHandler or lets the Z80 program run inside Render. Those bus calls name no
 * driver, so they reach the board started last. A test that goes through several titles therefore
 * finishes with one before it starts the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "cpu/env/cpumem.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/twin16_driver.h"
#include "sound/chips/dac.h"
#include "sound/chips/k007232.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/twin16_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

struct Twin16Test : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  // The program is packed as sound.bin and mapped to "code"; more adds archive members and roms
  // maps them to regions, so a member without a matching item in roms goes unused. A failed start
  // gives null, which the factory test relies on for its unknown subtype.
  Twin16Driver* StartAs(const char* type, const std::vector<uint8_t>& program,
                        const std::vector<mirl_test::Member>& more = {}, const std::vector<boardtest::Rom>& roms = {},
                        const std::vector<std::pair<std::string, int>>& options = {}) {
    std::vector<mirl_test::Member> members = {{"sound.bin", program}};
    members.insert(members.end(), more.begin(), more.end());
    MakeArchive("t16fix", members);
    std::vector<boardtest::Rom> items = {{"code", "sound.bin"}};
    items.insert(items.end(), roms.begin(), roms.end());
    Entry("konami", type, "t16fix", items, options);
    if (!Start()) return nullptr;
    return driver<Twin16Driver>();
  }
};

TEST_F(Twin16Test, PlayLatchesTheCodeAndHoldsTheLineUntilTheRead) {
  Twin16Driver* d = StartAs("twin16", boardtest::Z80IdleProgram(0x8000));
  ASSERT_NE(d, nullptr);
  const uint64_t before = d->GetCpu().ElapsedCycles();
  // Just the low byte fits the latch cell, so 0x112 arrives as 0x12.
  ASSERT_TRUE(d->Play(0x112));
  EXPECT_EQ(d->GetImage()[0xA000], 0x12);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), before);  // no cycles run
  // A second code before the read replaces the first instead of queueing behind it, and the line
  // stays asserted.
  ASSERT_TRUE(d->Play(0x34));
  EXPECT_EQ(d->GetImage()[0xA000], 0x34);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  // Calling the handler directly takes the place of the Z80's read. The read itself drops the
  // line, while looking at the cell through GetImage above did not.
  EXPECT_EQ(Twin16Driver::ReadHandler(0xA000), 0x34u);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(Twin16Driver::ReadHandler(0xA000), 0x34u);  // the cell keeps the code
}

// The program's handler keys the YM2151 tone for 0x12; Stop plays 0, which
// keys it off.
TEST_F(Twin16Test, TheProgramPlaysTheToneAndStopSilencesIt) {
  Twin16Driver* d = StartAs("twin16", twin16test::Program());
  ASSERT_NE(d, nullptr);
  d->Play(twin16test::kToneCode);
  const std::vector<double> out = Render(0.6);
  // The first third, 0.2 s of the 0.6, is left out so that the level and pitch are measured on the
  // settled tone.
  const std::vector<double> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 3), out.end());
  EXPECT_GT(sigtest::AcRms(tail), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 16384, 50.0, 0.0), boardtest::OpmToneHz(3579545.0), 3.0);
  // The line is clear because the program's interrupt handler read the latch; nothing in the test
  // touched it.
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Stop());
  // Stop only latches code 0. The key-off happens when the handler runs in the next Render, and
  // the tail is measured after the release has had a second to fade.
  EXPECT_EQ(d->GetImage()[0xA000], 0);
  EXPECT_LT(boardtest::TailPeak(Render(1.0)), 2.0);
}

// The benchmark's code: the tone, a looping 007232 sample and uPD7759
// sample 0 at once.
TEST_F(Twin16Test, AllChipsCodeSoundsThe007232AndTheUpd7759) {
  Twin16Driver* d = StartAs("twin16", twin16test::Program(),
                            {{"pcm.bin", twin16test::PcmRom()}, {"upd.bin", twin16test::UpdRom()}},
                            {{"pcm", "pcm.bin"}, {"pcm2", "upd.bin"}});
  ASSERT_NE(d, nullptr);
  d->Play(twin16test::kAllChipsCode);
  const std::vector<double> out = Render(0.5);
  // The mix level alone can't tell which chip sounds, so each sample chip's state is checked too.
  // Both samples outlast the half second: the 007232 one loops, and the uPD7759 ROM holds about
  // 4000 blocks of 256 nibbles. ReadBusy gives 0 while a sample plays and 1 when idle.
  EXPECT_TRUE(d->GetPcm()->GetChannel(0).playing);
  EXPECT_EQ(d->GetUpd(0)->ReadBusy(), 0);
  EXPECT_GT(sigtest::AcRms(out), 100.0);
}

TEST_F(Twin16Test, S98LogHoldsTheYm2151AndStopClosesIt) {
  // Recording has to be requested before the start, since the log is already open when StartAs
  // returns.
  RecordS98();
  Twin16Driver* d = StartAs("twin16", twin16test::Program());
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetS98(), nullptr);
  EXPECT_TRUE(d->GetS98()->IsOpen());
  d->Play(twin16test::kToneCode);
  // Opening and starting are separate steps: the log is open from the board's start but counts as
  // started once a code is played.
  EXPECT_TRUE(d->GetS98()->IsStarted());
  Render(0.2);
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetS98()->IsOpen());
  EXPECT_EQ(d->GetImage()[0xA000], 0);
  const std::vector<uint8_t> log = S98Log();
  ASSERT_FALSE(log.empty());
  // This guards the fixed offsets below: the device entry occupies 0x20 to 0x27.
  ASSERT_GE(log.size(), 0x30u);
  EXPECT_EQ(std::string(log.begin(), log.begin() + 4), "S983");
  // The device entry: type 5 (YM2151) at 3579545 Hz, little-endian.
  const std::vector<uint8_t> device = {5, 0, 0, 0, 0x99, 0x9E, 0x36, 0x00};
  EXPECT_TRUE(std::equal(device.begin(), device.end(), log.begin() + 0x20));
  // An S98 write to device 0: register 08h gets 78h, which keys on all four operators of YM2151
  // channel 0.
  const std::vector<uint8_t> keyon = {0x00, 0x08, 0x78};
  EXPECT_NE(std::search(log.begin(), log.end(), keyon.begin(), keyon.end()), log.end());
}

// What each board's bus answers where the boards differ.
TEST_F(Twin16Test, BoardsDifferWhereTheirMapsDo) {
  // thundercross: 0xB000 reads 0 and 0xD000-0xFFFF is RAM.
  Twin16Driver* d = StartAs("thundercross", boardtest::Z80IdleProgram(0x8000));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPcm(), nullptr);
  EXPECT_EQ(Twin16Driver::ReadHandler(0xB000), 0u);
  cpumem_write8(0xD000, 0x5A);
  cpumem_write8(0xFFFF, 0xA5);
  EXPECT_EQ(d->GetImage()[0xD000], 0x5A);
  EXPECT_EQ(cpumem_read8(0xFFFF), 0xA5);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "THUNDER CROSS");

  // twin16: the last 0x9000 write reads back; 0xD000 is the uPD7759's port.
  d = StartAs("twin16", boardtest::Z80IdleProgram(0x8000));
  ASSERT_NE(d, nullptr);
  cpumem_write8(0x9000, 0x3B);
  EXPECT_EQ(cpumem_read8(0x9000), 0x3B);
  cpumem_write8(0xD000, 0x5A);
  // The write went to the chip, so the image stays 0, where the same write on thundercross landed
  // in RAM.
  EXPECT_EQ(d->GetImage()[0xD000], 0);
  EXPECT_EQ(cpumem_read8(0xF000), 1u);  // uPD7759 idle
  cpumem_write8(0xB00D, 0x03);
  EXPECT_EQ(cpumem_read8(0xB00D), 0x03);  // the 007232's register
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "KONAMI TWIN16");

  // hcrash: 0x9000 and 0xF000 read the image.
  d = StartAs("hcrash", boardtest::Z80IdleProgram(0x8000));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cpumem_read8(0x9000), d->GetImage()[0x9000]);
  // 88games: nothing but the latch and the YM2151 reads back.
  d = StartAs("88games", boardtest::Z80IdleProgram(0x8000));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPcm(), nullptr);
  // This port feeds the selected uPD7759 here, so unlike on twin16 the byte can't be read back.
  cpumem_write8(0x9000, 0x3B);
  EXPECT_EQ(cpumem_read8(0x9000), 0u);
  EXPECT_EQ(cpumem_read8(0xF000), 0u);
}

TEST_F(Twin16Test, TmntDecodesItsDacRomAndTogglesTheTitleSample) {
  std::vector<uint8_t> rom(Twin16Driver::kTmntRomSize, 0);
  // Stores word k low byte first. Bits 13 to 15 hold the exponent and bits 3 to 12 the mantissa.
  auto word = [&rom](size_t k, uint16_t w) {
    rom[2 * k] = uint8_t(w);
    rom[2 * k + 1] = uint8_t(w >> 8);
  };
  word(0, uint16_t((0 << 13) | (0x3FF << 3)));
  word(1, uint16_t((1 << 13) | (0x3FF << 3)));
  word(2, uint16_t((2 << 13) | (0x123 << 3)));
  word(3, uint16_t((7 << 13) | (0x3FF << 3)));
  word(4, uint16_t((3 << 13) | (0x000 << 3)));
  word(5, uint16_t((4 << 13) | (0x201 << 3)));
  Twin16Driver* d = StartAs("tmnt", boardtest::Z80IdleProgram(0x8000), {{"dac.bin", rom}}, {{"pcm3", "dac.bin"}});
  ASSERT_NE(d, nullptr);
  // Exponents 0 to 2 decode to 0. From 3 up the value is (mantissa - 512) shifted left by
  // (exponent - 3): 0x3FF at 7 gives 511 * 16 = 8176, 0 at 3 gives -512, and 0x201 at 4 gives 1 *
  // 2 = 2.
  const int16_t expected[] = {0, 0, 0, 8176, -512, 2};
  for (size_t k = 0; k < std::size(expected); ++k) EXPECT_EQ(d->GetTmntSamples()[k], expected[k]) << k;

  ASSERT_NE(d->GetSamples(), nullptr);
  EXPECT_FALSE(d->GetSamples()->IsPlaying());
  // Only writes with bit 2 set change the title sample: 0x06 starts it from rest and 0x04 stops it
  // while it plays.
  cpumem_write8(0x9000, 0x06);
  EXPECT_TRUE(d->GetSamples()->IsPlaying());
  cpumem_write8(0x9000, 0x02);  // no bit 2: no change
  EXPECT_TRUE(d->GetSamples()->IsPlaying());
  cpumem_write8(0x9000, 0x04);
  EXPECT_FALSE(d->GetSamples()->IsPlaying());
  cpumem_write8(0x9000, 0x00);
  EXPECT_FALSE(d->GetSamples()->IsPlaying());
}

TEST_F(Twin16Test, EightyEightGamesSelectsTheUpd7759ThroughE000) {
  Twin16Driver* d = StartAs("88games", boardtest::Z80IdleProgram(0x8000));
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetUpd(1), nullptr);
  EXPECT_EQ(d->GetSelectedUpd(), 0);
  // Bit 2 picks the chip, bit 1 releases its reset and bit 0 is its start line. The selection must
  // come before the 0x9000 write, which goes to whichever chip is selected, and the start needs a
  // rising edge after the reset is released.
  cpumem_write8(0xE000, 0x04);  // #1, reset and start low
  EXPECT_EQ(d->GetSelectedUpd(), 1);
  cpumem_write8(0x9000, 0x00);  // the sample number, to #1
  cpumem_write8(0xE000, 0x06);  // out of reset
  cpumem_write8(0xE000, 0x07);  // start rises
  EXPECT_EQ(d->GetUpd(1)->GetState(), upd7759::kStart);
  EXPECT_EQ(d->GetUpd(0)->GetState(), upd7759::kIdle);
  cpumem_write8(0xE000, 0x00);
  EXPECT_EQ(d->GetSelectedUpd(), 0);
}

TEST_F(Twin16Test, VlmBusyAlternatesAcrossTitles) {
  ASSERT_NE(StartAs("salamander", boardtest::Z80IdleProgram(0x8000)), nullptr);
  // The first answer is taken as found, 0 or 1. Two reads bring the alternation back to where it
  // began, so the next title must give the same pair in the same order.
  const uint32_t first = Twin16Driver::ReadHandler(0xE000);
  EXPECT_LE(first, 1u);
  EXPECT_EQ(Twin16Driver::ReadHandler(0xE000), 1u - first);
  ASSERT_NE(StartAs("hcrash", boardtest::Z80IdleProgram(0x8000)), nullptr);
  EXPECT_EQ(Twin16Driver::ReadHandler(0xE000), first);
  EXPECT_EQ(Twin16Driver::ReadHandler(0xE000), 1u - first);
}

TEST_F(Twin16Test, HyperCrashCopiesTheUpperSpeechHalfOverTheLower) {
  const std::vector<uint8_t> speech = boardtest::Pattern(0x8000, 3);
  Twin16Driver* d = StartAs("hcrash", boardtest::Z80IdleProgram(0x8000), {{"vlm.bin", speech}}, {{"pcm2", "vlm.bin"}});
  ASSERT_NE(d, nullptr);
  const uint8_t* region = d->GetRegion("pcm2");
  EXPECT_TRUE(std::equal(speech.begin() + 0x4000, speech.end(), region));
  // The upper half must be unchanged as well: the load copies it down and does not swap the
  // halves.
  EXPECT_TRUE(std::equal(speech.begin() + 0x4000, speech.end(), region + 0x4000));
}

TEST_F(Twin16Test, SampleRegionsStartZeroAndItemsTheBoardLacksAreSkipped) {
  const std::vector<uint8_t> pcm = boardtest::Pattern(0x100, 7);
  // Black Panther has no "pcm2": the item is skipped.
  Twin16Driver* d = StartAs("blkpanther", boardtest::Z80IdleProgram(0x8000), {{"p.bin", pcm}}, {{"pcm2", "p.bin"}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetRegion("pcm2"), nullptr);
  const uint8_t* region = d->GetRegion("pcm");
  // The "pcm" region exists in full and is still all zero, so the skipped item did not end up
  // there instead.
  EXPECT_TRUE(std::all_of(region, region + 0x20000, [](uint8_t b) { return b == 0; }));
}

TEST_F(Twin16Test, LowPassOptionsMakeTheFilterOfGroupZero) {
  struct Case {
    const char* type;
    int order, freq;
    bool enabled;
    int sections;
  };
  // An order of 20 is cut to 16 sections. A frequency of 0 turns the filter off but still leaves 4
  // sections, while an order of 0 leaves none.
  const Case cases[] = {
      {"twin16", 20, 8000, true, 16},
      {"twin16", 4, 8000, true, 4},
      {"salamander", 4, 0, false, 4},
      {"tmnt", 0, 8000, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Twin16Driver* d = StartAs(c.type, boardtest::Z80IdleProgram(0x8000), {}, {},
                              {{"pcm_lpf_order", c.order}, {"pcm_lpf_freq", c.freq}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetFilter().IsEnabled(), c.enabled);
    EXPECT_EQ(d->GetFilter().GetSectionCount(), c.sections);
    // A step through group 0 (the 007232's left and right outputs) is
    // smoothed when the filter is on; group 1 is left alone.
    std::vector<int16_t> left(64, 0), right(64, 0);
    // The step rises at sample 32, the first one where a smoothing filter must lag behind 8000.
    for (size_t i = 32; i < 64; ++i) left[i] = right[i] = 8000;
    // Copied before the filter runs, so that group 1 gets the untouched step.
    std::vector<int16_t> other = left;
    void* outputs[2] = {left.data(), right.data()};
    d->FilterOutput(0, outputs, 64);
    EXPECT_EQ(left[32] != 8000, c.enabled);
    EXPECT_EQ(right[32] != 8000, c.enabled);
    void* others[2] = {other.data(), other.data()};
    d->FilterOutput(1, others, 64);
    EXPECT_EQ(other[32], 8000);
  }
}

TEST_F(Twin16Test, FactoryAnswersTheSevenSubtypesOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"twin16", "KONAMI TWIN16"}, {"thundercross", "THUNDER CROSS"}, {"salamander", "SALAMANDER"},
      {"blkpanther", "BLACK PANTHER"}, {"tmnt", "TMNT"},             {"88games", "88GAMES"},
      {"hcrash", "HYPER CRASH"},
  };
  // The variants are numbered from 1 in the order of this table, so its rows can't be rearranged
  // freely.
  int variant = 1;
  for (const auto& [type, title] : cases) {
    Twin16Driver* d = StartAs(type, boardtest::Z80IdleProgram(0x8000));
    ASSERT_NE(d, nullptr) << type;
    EXPECT_EQ(d->GetVariant(), variant++);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), title);
  }
  EXPECT_EQ(StartAs("twin17", boardtest::Z80IdleProgram(0x8000)), nullptr);
}

}  // namespace

/*
 * Opens the driver on small synthetic ROM sets and checks what it leaves in the main area, the
 * sound RAM and the chips. The fixture registers the family and loads four interleaved ROMs; the
 * tests then call Play, Stop and OnTimer and read the sound RAM bytes these calls change. The same
 * driver class serves Hyper Duel with a YM2151 and Magical Error with a YM2413, and the sound RAM
 * layout differs between the two. Within a test the calls build on each other, since the ring
 * index carries over from one Play to the next.
 */
#include "drivers/technosoft/hyperduel_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/technosoft/technosoft_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2413.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/technosoft/hyperduel_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;
using hyperdueltest::kSliceBase;

struct HyperDuelTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_technosoft); }
  HyperDuelDriver* OpenHyperDuel() {
    const auto roms = hyperdueltest::SplitRoms(hyperdueltest::MainSlice());
    // Each ROM holds 8000h bytes, a quarter of the 20000h-byte slice. The load offsets lie two
    // bytes apart because each file supplies one 16-bit pair of every eight bytes.
    return OpenTitle<HyperDuelDriver>("technosoft", "hyperduel", "hdfix",
                                      {{"a.bin", roms[0]},
                                       {"b.bin", roms[1]},
                                       {"c.bin", roms[2]},
                                       {"d.bin", roms[3]},
                                       {"pcm.bin", boardtest::Pattern(0x100, 5)}},
                                      {{"code", "a.bin", kSliceBase},
                                       {"code", "b.bin", kSliceBase + 2},
                                       {"code", "c.bin", kSliceBase + 4},
                                       {"code", "d.bin", kSliceBase + 6},
                                       {"pcm", "pcm.bin", 0x20}});
  }
};

TEST_F(HyperDuelTest, OpenUploadsTheProgramAndItsSettings) {
  HyperDuelDriver* d = OpenHyperDuel();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "HYPER DUEL");
  ASSERT_NE(d->GetOpm(), nullptr);
  EXPECT_EQ(d->GetOpll(), nullptr);
  EXPECT_TRUE(InMixer(d->GetOpm()) && InMixer(d->GetOki()));
  const std::vector<uint8_t> slice = hyperdueltest::MainSlice();
  // The four ROMs formed the main area's 64-bit words.
  for (uint32_t at : {0u, 1u, 7u, 0x1F000u, 0x1FFFFu})
    EXPECT_EQ(d->GetMain()[kSliceBase + at], slice[at]) << at;
  EXPECT_EQ(d->GetPcm()[0x20], boardtest::Pattern(0x100, 5)[0]);
  const uint8_t* s = d->GetSoundRam();
  // 13h is the high byte of the first MOVE.B opcode, 13FCh, at the program's entry point 0100h.
  EXPECT_EQ(s[0x100], 0x13);  // the program from 3E0060h
  // The first long is C01234h: the table's low word 1234h inside the 68000's RAM at C00000h. Songs
  // are copied there.
  EXPECT_EQ(std::vector<uint8_t>(s + 0x41A, s + 0x422),
            (std::vector<uint8_t>{0x00, 0xC0, 0x12, 0x34, 0x00, 0xC0, 0x00, 0x20}));
  EXPECT_EQ(std::vector<uint8_t>(s + 0x412, s + 0x416),
            (std::vector<uint8_t>{0xAB, 0xCD, 0x00, slice[7 + 0x30]}));
  EXPECT_EQ(s[0x436], 0x00);
  EXPECT_EQ(s[0x437], 0x3E);
  // The 68000 ran the uploaded program: its YM2151 tone sounds.
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 2000000.0, 40.0);
  const std::vector<double> tone = Render(0.5);
  const double hz = boardtest::OpmToneHz(HyperDuelDriver::kOpmClock);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0), hz, hz * 0.01);
}

TEST_F(HyperDuelTest, SongsCopyBlocksAndEffectsQueueInTheRing) {
  HyperDuelDriver* d = OpenHyperDuel();
  ASSERT_NE(d, nullptr);
  const uint8_t* s = d->GetSoundRam();
  const uint32_t e = d->GetLayout().effect_ring;
  ASSERT_EQ(e, 0x2B86u);

  // Entry 5 lies at 4 x (5 + 3) = 20h in the table and holds 1F000h; added to 3E0000h this gives
  // the block at 3FF000h.
  ASSERT_TRUE(d->Play(5));
  EXPECT_EQ(s[0x408], 2);
  const std::vector<uint8_t> block = boardtest::Pattern(0x100, 1);
  EXPECT_EQ(s[0x1234], block[0]);
  EXPECT_EQ(s[0x1234 + 0xFF], block[0xFF]);
  EXPECT_EQ(cpumem_read8(0xC01234), block[0]);  // the 68000's view
  // A block longer than the room before 8000h is still copied whole.
  ASSERT_TRUE(d->Play(6));
  const std::vector<uint8_t> long_block = boardtest::Pattern(0xF000, 3);
  // 1234h + EFFFh = 10233h, so the copy runs past 64 KB and the sound RAM buffer has to be larger
  // than that.
  EXPECT_EQ(s[0x1234 + 0xEFFF], long_block[0xEFFF]);
  // A table entry pointing past the main area copies nothing.
  const uint8_t kept = s[0x1234];
  // The 2 left by song 6 is cleared first; otherwise an untouched byte would look the same as a
  // newly started song.
  const_cast<uint8_t*>(s)[0x408] = 0;
  ASSERT_TRUE(d->Play(7));
  EXPECT_EQ(s[0x408], 0);
  EXPECT_EQ(s[0x1234], kept);

  // Effects start at code 21 and are stored as code - 21, so 106 gives 85, the last one. An entry
  // takes two bytes, which is why the index at 043Dh moves by 2.
  ASSERT_TRUE(d->Play(21));
  EXPECT_EQ(s[e], 0);
  EXPECT_EQ(s[0x43D], 2);
  ASSERT_TRUE(d->Play(106));
  EXPECT_EQ(s[e + 2], 85);
  EXPECT_EQ(s[e + 3], 0);
  EXPECT_EQ(s[0x43D], 4);
  ASSERT_TRUE(d->Play(107));  // beyond the effects: nothing
  ASSERT_TRUE(d->Play(-3));
  EXPECT_EQ(s[0x43D], 4);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(s[0x408], 3);
  EXPECT_EQ(s[e + 4], 0xFF);
  EXPECT_EQ(s[e + 5], 0xFF);
  EXPECT_EQ(s[0x43C], 0);
  EXPECT_EQ(s[0x43D], 6);
  // The ring index wraps at 64.
  const_cast<uint8_t*>(s)[0x43D] = 0x3E;
  // Code 30 is stored as 9 at offset 3Eh; the index then becomes 3Eh + 2 = 40h, which wraps to 0.
  ASSERT_TRUE(d->Play(30));
  EXPECT_EQ(s[e + 0x3E], 9);
  EXPECT_EQ(s[0x43D], 0);
}

TEST_F(HyperDuelTest, MagicalErrorSpreadsBytesAndTicksLineOne) {
  std::vector<uint8_t> even(0x100), odd(0x100);
  for (size_t i = 0; i < even.size(); ++i) {
    even[i] = uint8_t(i);
    odd[i] = uint8_t(0xFF - i);
  }
  // The two files interleave byte by byte: byte 7 of e.bin lands at 68088h + 14 and byte 7 of
  // o.bin, FFh - 7 = F8h, right after it.
  ASSERT_TRUE(StartTitle("technosoft", "magerror", "mefix", {{"e.bin", even}, {"o.bin", odd}},
                         {{"code", "e.bin", 0x68088}, {"code", "o.bin", 0x68089}}));
  HyperDuelDriver* d = driver<HyperDuelDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "MAGICAL ERROR");
  ASSERT_NE(d->GetOpll(), nullptr);
  EXPECT_EQ(d->GetOpm(), nullptr);
  EXPECT_EQ(d->GetMain()[0x68088 + 2 * 7], 7);
  EXPECT_EQ(d->GetMain()[0x68089 + 2 * 7], 0xF8);
  EXPECT_EQ(d->GetSoundRam()[2 * 7], 7);  // uploaded from 68088h
  const uint8_t* s = d->GetSoundRam();
  EXPECT_EQ(std::vector<uint8_t>(s + 0x442, s + 0x448), (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x87, 0x88, 0xAA}));
  EXPECT_EQ(s[0x457], 0x05);
  EXPECT_EQ(d->GetLayout().effect_ring, 0x2B0Cu);
  ASSERT_TRUE(d->Play(31));  // its first effect code
  // The stored number is again code - 21, here 31 - 21 = 10, although this title's effects begin
  // at 31.
  EXPECT_EQ(s[0x2B0C], 10);
  d->OnTimer(4);
  EXPECT_EQ(d->GetCpu().GetLine(1), CPU_LINE_ASSERT);
  EXPECT_EQ(HyperDuelDriver::AcknowledgeMagicalError(1), -1);
  EXPECT_EQ(d->GetCpu().GetLine(1), CPU_LINE_CLEAR);
  // The YM2413 behind 800001h/800003h.
  cpumem_write8(0x800001, 0x10);
  cpumem_write8(0x800003, 0x22);
  EXPECT_EQ(cpumem_read8(0x800007), 0);
}

TEST_F(HyperDuelTest, MissingArchiveFailsTheTitle) {
  Entry("technosoft", "hyperduel", "nowhere", {{"code", "a.bin"}});
  EXPECT_FALSE(Start());
  EXPECT_NE(task().GetDriverErrorText().find("nowhere"), std::string::npos) << task().GetDriverErrorText();
}

}  // namespace

#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/kaneko/galpani3_driver.h"
#include "drivers/kaneko/kaneko_family.h"
#include "sound/chips/ymz280b.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/kaneko/kaneko_fixture.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "tests/drivers/kaneko/galpani3_fixture.h"

namespace {

using namespace galpani3test;

struct GalsPanic3Test : boardtest::BoardTest {
  void Open(std::vector<mirl_test::Member> members = {}, std::vector<boardtest::Rom> roms = {},
            const std::vector<std::pair<std::string, int>>& options = {}) {
    SetUpBoard(&ssRegisterFamily_kaneko);
    const std::vector<uint8_t> game = Game();
    members.push_back({"even.bin", kanekotest::Lane(game, true)});
    members.push_back({"odd.bin", kanekotest::Lane(game, false)});
    MakeArchive("galpani3", members);
    roms.insert(roms.begin(), {{"code", "even.bin", 0}, {"code", "odd.bin", 1}});
    Entry("kaneko", "galpani3", "galpani3", roms, options);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  GalsPanic3Driver* d() { return driver<GalsPanic3Driver>(); }
};

// The code goes to the game's work RAM as a big-endian word; Stop leaves
// 0xFFFE.
TEST_F(GalsPanic3Test, PlayStoresTheCodeWord) {
  Open();
  ASSERT_TRUE(d()->Play(0x0123));
  EXPECT_EQ(d()->GetRam()[0x8C42], 0x01);
  EXPECT_EQ(d()->GetRam()[0x8C43], 0x23);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(RamWord(d(), kCodeAddress), 0xFFFE);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "GALS PANIC 3");
}

// The lanes interleave into the program, with the boot and return patches
// over it; Open runs nothing. The first Update runs the boot routine: each
// start-up routine once, then the idle loop's word write to 0xFF0000 ends
// the slice; the next Update goes on in the loop.
TEST_F(GalsPanic3Test, BootRoutineRunsTheStartUpAndIdles) {
  Open();
  const std::vector<uint8_t> game = Game();
  EXPECT_EQ(d()->GetCode()[0x0007], game[0x0007]);
  EXPECT_EQ(d()->GetCode()[0x4001], game[0x4001]);
  EXPECT_EQ(d()->GetCode()[0x25A8], 0x46);
  EXPECT_EQ(d()->GetCode()[0x25A8 + 37], 0xFC);
  EXPECT_EQ(d()->GetCode()[0x1816], 0x4E);
  EXPECT_EQ(d()->GetCode()[0x1817], 0x75);
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), 0u);

  d()->Update(0.01, Rate());
  for (size_t k = 0; k < std::size(kStartRoutines); ++k) EXPECT_EQ(RamWord(d(), kStartCount + 2 * k), 1) << k;
  const uint64_t first = d()->GetCpu().ElapsedCycles();
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, 2000u);  // far below the 143,181 cycles of the slice
  d()->Update(0.01, Rate());
  const uint64_t second = d()->GetCpu().ElapsedCycles();
  EXPECT_GT(second, first);
  EXPECT_LT(second - first, 100u);
  EXPECT_EQ(RamWord(d(), kStartCount), 1);
}

// The 60 Hz timer pulses level 5: the processor takes the interrupt at
// once, the line is clear afterwards, and the game's handler runs in the
// next slice, once per pulse.
TEST_F(GalsPanic3Test, TimerPulsesLevelFive) {
  Open();
  d()->Update(0.001, Rate());  // the boot routine lowers the mask
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetCpu().GetLine(5), CPU_LINE_CLEAR);
  d()->Update(0.001, Rate());
  EXPECT_EQ(RamWord(d(), kTickCount), 1);
  d()->OnTimer(2);
  d()->Update(0.001, Rate());
  EXPECT_EQ(RamWord(d(), kTickCount), 1);
  d()->OnTimer(1);
  d()->Update(0.001, Rate());
  EXPECT_EQ(RamWord(d(), kTickCount), 2);
}

// 0xF00020-0xF00023 reach the YMZ280B (bit 1 picks register or data);
// the rest of the area drops writes and reads as unmapped memory.
TEST_F(GalsPanic3Test, BoardArea) {
  Open();
  GalsPanic3Driver::Write8(0xF00021, 0x62);
  GalsPanic3Driver::Write8(0xF00023, 0x5A);
  EXPECT_EQ(d()->GetYmz()->GetMirror(0x62), 0x5A);
  GalsPanic3Driver::Write16(0xF00020, 0x63);
  GalsPanic3Driver::Write16(0xF00022, 0xA5);
  EXPECT_EQ(d()->GetYmz()->GetMirror(0x63), 0xA5);
  GalsPanic3Driver::Write8(0xF00024, 0x62);
  GalsPanic3Driver::Write8(0xF00023, 0x11);
  EXPECT_EQ(d()->GetYmz()->GetMirror(0x63), 0x11);  // the register latch stayed
  EXPECT_EQ(cpumem_read8(0xF00020), cpumem_read8(0x400000));
  EXPECT_EQ(cpumem_read16(0xFF0000), cpumem_read16(0x400000));
}

// Files larger than 512 KB give their first 512 KB, and no item runs past
// the program or the sample ROM.
TEST_F(GalsPanic3Test, ItemsStayInsideTheirRegions) {
  Open({{"big.bin", std::vector<uint8_t>(0x80010, 0x5A)}, {"tail.bin", std::vector<uint8_t>(0x100, 0xC3)}},
       {{"code", "big.bin", 0x80001}, {"code", "tail.bin", 0x17FFF0}, {"pcm", "tail.bin", 0x2FFF80}});
  const uint8_t* code = d()->GetCode();
  EXPECT_EQ(code[0x80001], 0x5A);
  EXPECT_EQ(code[0x80001 + 2 * 0x7FFFF], 0x5A);
  EXPECT_EQ(code[0x80001 + 2 * 0x80000], 0);
  EXPECT_EQ(code[0x17FFF0], 0xC3);
  EXPECT_EQ(code[0x17FFFE], 0xC3);
  EXPECT_EQ(d()->GetPcm()[0x2FFF7F], 0);
  EXPECT_EQ(d()->GetPcm()[GalsPanic3Driver::kPcmSize - 1], 0xC3);
}

// The level is read from the row's "pcm_mix"; the older name "pcm" of
// title lists written before still sets it.
TEST_F(GalsPanic3Test, LevelOption) {
  Open({}, {}, {{"pcm", 64}});
  EXPECT_EQ(d()->GetYmz()->GetVolume(0, 0), 64);
  Open({}, {}, {{"pcm_mix", 96}});
  EXPECT_EQ(d()->GetYmz()->GetVolume(0, 0), 96);
}

}  // namespace

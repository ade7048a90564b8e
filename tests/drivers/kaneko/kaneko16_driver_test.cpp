#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "drivers/kaneko/kaneko16_driver.h"
#include "drivers/kaneko/kaneko_family.h"
#include "sound/chips/msm6295.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/kaneko/kaneko_fixture.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "tests/drivers/kaneko/kaneko16_fixture.h"

namespace {

using namespace kaneko16test;

struct Kaneko16Test : boardtest::BoardTest {
  std::vector<uint8_t> samples = boardtest::Pattern(0x100000, 3);

  void Open(std::vector<boardtest::Rom> roms = {{"pcm1", "samples.bin"}}) {
    SetUpBoard(&ssRegisterFamily_kaneko);
    const std::vector<uint8_t> game = Game();
    MakeArchive("bloodwar", {{"even.bin", kanekotest::Lane(game, true)}, {"odd.bin", kanekotest::Lane(game, false)},
                             {"samples.bin", samples}});
    roms.insert(roms.begin(), {{"code", "even.bin", 0}, {"code", "odd.bin", 1}});
    Entry("kaneko", "bloodwar", "bloodwar", roms);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  Kaneko16Driver* d() { return driver<Kaneko16Driver>(); }
};

// Every 256 KB bank of the first sample ROM begins with the file's first
// 192 KB and ends with its own 64 KB block (block 3 for banks 1 and 2);
// bank 0 is the file's first 256 KB.
TEST_F(Kaneko16Test, FirstSampleRomIsArrangedInBanks) {
  Open();
  const uint8_t* pcm = d()->GetPcm(0);
  for (uint32_t i : {0u, 0x1234u, 0x3FFFFu}) EXPECT_EQ(pcm[i], samples[i]) << i;
  for (uint32_t n = 1; n < 16; ++n) {
    SCOPED_TRACE(n);
    const uint8_t* bank = pcm + n * Kaneko16Driver::kPcmBank;
    EXPECT_TRUE(std::equal(bank, bank + 0x30000, samples.begin()));
    const uint32_t block = std::max(n, 3u) * 0x10000;
    EXPECT_TRUE(std::equal(bank + 0x30000, bank + 0x40000, samples.begin() + block));
  }
  EXPECT_EQ(pcm[5 * 0x40000 + 0x30000], samples[0x50000]);
  EXPECT_EQ(d()->GetPcm(1)[0], 0);
}

// Sample items go under "pcm1" and "pcm2" at their offsets; the row's
// "pcm" is not read.
TEST_F(Kaneko16Test, SampleRegionNames) {
  Open({{"pcm", "samples.bin"}, {"pcm2", "samples.bin", 0x300000}});
  EXPECT_EQ(d()->GetPcm(0)[0x1234], 0);
  EXPECT_EQ(d()->GetPcm(1)[0x2FFFFF], 0);
  EXPECT_EQ(d()->GetPcm(1)[0x300000], samples[0]);
  EXPECT_EQ(d()->GetPcm(1)[Kaneko16Driver::kPcmSize - 1], samples[0xFFFFF]);
}

// Open writes the patches, seeds work RAM and runs the boot routine: the
// start-up once, then the idle turn ends the boot run long before its
// second.
TEST_F(Kaneko16Test, BootRunsTheStartUpAndIdles) {
  Open();
  EXPECT_EQ(d()->GetCode()[0xE0E], 0x4E);
  EXPECT_EQ(d()->GetCode()[0xE0E + 19], 0xFC);
  EXPECT_EQ(d()->GetCode()[0xC2], 0x48);
  EXPECT_EQ(d()->GetCode()[0xC2 + 21], 0x73);
  EXPECT_EQ(d()->GetRam(0x10497B), kSeed);
  EXPECT_EQ(RamWord(d(), kStartCount), 1);
  EXPECT_LT(d()->GetCpu().ElapsedCycles(), 1000u);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BLOOD WARRIOR");
}

// The code goes to the game's work RAM as a big-endian word; Stop leaves
// 255.
TEST_F(Kaneko16Test, PlayStoresTheCodeWord) {
  Open();
  ASSERT_TRUE(d()->Play(0x0105));
  EXPECT_EQ(d()->GetRam(0x10688E), 0x01);
  EXPECT_EQ(d()->GetRam(0x10688F), 0x05);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(RamWord(d(), Kaneko16Driver::kCodeAddress), 255);
}

// The bank ports take the low four bits of byte and word writes, for both
// chips: the second chip's window stays inside its 4 MB ROM.
TEST_F(Kaneko16Test, BankPorts) {
  Open();
  struct Case {
    bool word;
    uint32_t address;
    uint32_t value;
    int chip;
    uint32_t bank;
  };
  const Case cases[] = {
      {false, 0xE00001, 0x23, 0, 3}, {true, 0xE00000, 0x1F5, 0, 5}, {false, 0xE00000, 0x0F, 0, 15},
      {false, 0xE80001, 0x02, 1, 2}, {false, 0xE80000, 0x13, 1, 3}, {true, 0xE80000, 0xFFFF, 1, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    SCOPED_TRACE(c.value);
    if (c.word) Kaneko16Driver::Write16(c.address, c.value);
    else Kaneko16Driver::Write8(c.address, c.value);
    EXPECT_EQ(d()->GetBankOffset(c.chip), c.bank * Kaneko16Driver::kPcmBank);
    EXPECT_LT(d()->GetBankOffset(c.chip), Kaneko16Driver::kPcmSize);
  }
}

// The MSM6295 ports answer their chip's status; the rest of the board area
// reads 0.
TEST_F(Kaneko16Test, BoardReads) {
  Open();
  Kaneko16Driver::Write8(0x800001, 0x81);
  Kaneko16Driver::Write8(0x800001, 0x10);
  EXPECT_EQ(Kaneko16Driver::Read8(0x800001), d()->GetOki(0)->ReadStatus());
  EXPECT_EQ(Kaneko16Driver::Read16(0x880000), d()->GetOki(1)->ReadStatus());
  EXPECT_EQ(Kaneko16Driver::Read8(0x400000), 0u);
  EXPECT_EQ(Kaneko16Driver::Read16(0xE00000), 0u);
}

// The timer asserts level 5 and the interrupt routine's byte write to
// 0x900001 clears it: one sound tick per assertion, 60 a second as the
// player runs the board.
TEST_F(Kaneko16Test, LevelFiveRunsTheSoundTick) {
  Open();
  d()->OnTimer(1);
  d()->OnTimer(2);
  d()->Update(0.001, Rate());
  EXPECT_EQ(RamWord(d(), kTickCount), 1);
  EXPECT_EQ(d()->GetCpu().GetLine(5), CPU_LINE_CLEAR);
  d()->Update(0.001, Rate());
  EXPECT_EQ(RamWord(d(), kTickCount), 1);

  Render(1.0);
  const int ticks = RamWord(d(), kTickCount) - 1;
  EXPECT_GE(ticks, 59);
  EXPECT_LE(ticks, 61);
}

}  // namespace

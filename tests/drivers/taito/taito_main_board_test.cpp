// Galactic Storm and Grid Seeker boards: made-up main programs whose
// routines at the addresses the command loops call count their calls in
// main RAM, and a sound program that sets D3 and idles.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/player_link.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/taito/galastrm_driver.h"
#include "drivers/taito/gseeker_driver.h"
#include "drivers/taito/taito_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/taito/taito_main_fixture.h"

namespace {

using boardtest::Image;
using Bytes = std::vector<uint8_t>;

// Size of the main image in bytes, 4000h for each of the four lanes. It has to reach past the
// highest routine planted below, the one at 8A72h for Riding Fight.
constexpr uint32_t kMainImage = 0x10000;
// Kept in the sound processor's D3, so a register mix-up between the two processors shows up as a
// lost value.
constexpr uint16_t kSoundMarker = 0x1234;

// ADDQ.W #1,address / RTS.
void Counter(Image& p, uint32_t at, uint32_t address) { p.at(at).words({0x5279}).long_be(address).words({0x4E75}); }

// The sound program: SSP FF00h, PC C00400h; MOVE.W #1234h,D3 / BRA *.
Image SoundProgram() {
  // The image holds offsets while the vectors hold bus addresses: the program is seen from
  // C00000h, so PC C00400h is offset 400h here. The MOVE.W takes four bytes, which puts the
  // endless branch at C00404h, the PC a later test expects.
  Image p(0x1000);
  p.at(0).long_be(0x0000FF00).long_be(0x00C00400);
  p.at(0x400).words({0x363C, kSoundMarker, 0x60FE});
  return p;
}

// Both programs as ROM files: the main one in four byte lanes, the sound one in an even and an odd
// half of 800h bytes, which together make up its 1000h image. The file names must match those in
// Items.
std::vector<mirl_test::Member> Members(const Image& main) {
  std::vector<mirl_test::Member> out = taitomaintest::MainLanes(main);
  const Image sound = SoundProgram();
  out.push_back({"sub0.bin", sound.Half(true, 0x800)});
  out.push_back({"sub1.bin", sound.Half(false, 0x800)});
  return out;
}

std::vector<boardtest::Rom> Items() {
  std::vector<boardtest::Rom> out = taitomaintest::MainItems();
  out.push_back({"sub0", "sub0.bin", 0});
  out.push_back({"sub1", "sub1.bin", 0});
  return out;
}

// Reads a big-endian word, as the 68000 family stores it. The offset counts from the start of the
// RAM vector, so callers first subtract the RAM's bus address: the counter at 210002h is offset
// 10002h.
uint16_t Word(const std::vector<uint8_t>& ram, uint32_t offset) { return uint16_t(ram[offset] << 8 | ram[offset + 1]); }

struct TaitoMainBoardTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  // Opens a title with both programs in place. A test's extra files and ROM entries are appended
  // to the standard ones, so it only names what it adds, such as sample ROMs.
  template <typename D>
  D* Open(const std::string& type, const Image& main, std::vector<mirl_test::Member> extra = {},
          std::vector<boardtest::Rom> extra_roms = {}) {
    std::vector<mirl_test::Member> members = Members(main);
    members.insert(members.end(), extra.begin(), extra.end());
    std::vector<boardtest::Rom> roms = Items();
    roms.insert(roms.end(), extra_roms.begin(), extra_roms.end());
    return OpenTitle<D>("taito", type, "taitomain", members, roms);
  }
};

// ---- Galactic Storm ----------------------------------------------------------------

constexpr uint32_t kA5 = 0x20C000;  // main RAM from 200000h

// Reset: SSP 21FF00h, PC 400h; LEA 20C000h,A5 and NOPs up to the loop at
// 40Eh. The routines count at 210000h (1D4Ch), 210002h (15B8h) and 210004h
// (17D8h).
Image GalastrmMain() {
  Image p(kMainImage);
  p.at(0).long_be(0x0021FF00).long_be(0x00000400);
  // The LEA fills 400h-405h and the four NOPs 406h-40Dh, so execution falls straight into 40Eh.
  // The image is zero there: the loop itself has to come from the driver.
  p.at(0x400).words({0x4BF9}).long_be(kA5).words({0x4E71, 0x4E71, 0x4E71, 0x4E71});
  Counter(p, 0x1D4C, 0x210000);
  Counter(p, 0x15B8, 0x210002);
  Counter(p, 0x17D8, 0x210004);
  return p;
}

TEST_F(TaitoMainBoardTest, GalacticStormLoopTakesTheCodesThroughTheGamesRoutines) {
  auto* d = Open<GalacticStormDriver>("galastrm", GalastrmMain());
  ASSERT_NE(d, nullptr);
  const std::vector<uint8_t>& main = d->GetMain();
  // Neither address is filled by the made-up program, so these bytes show the driver's patches. 02
  // 7C F0 FF is ANDI #F0FFh,SR, which clears the interrupt mask and lets every level through.
  EXPECT_EQ(Bytes(main.begin() + 0x40E, main.begin() + 0x412), (Bytes{0x02, 0x7C, 0xF0, 0xFF}));
  EXPECT_EQ(Bytes(main.begin() + 0x4420, main.begin() + 0x4424), (Bytes{0x0C, 0x01, 0x00, 0x14}));
  const std::vector<uint8_t>& ram = d->GetRam();
  EXPECT_EQ(ram[kA5 - 0x4722 - 0x200000], 1) << "the loop's start ran at boot";

  // The counters run on from step to step, so each row gives totals. A started code is stored less
  // one: 3 leaves 2, and 10Bh is cut to 0Bh and leaves 10. Codes 12 and 0 leave the stored word as
  // it was, but 0 still adds one call each to 15B8h and 17D8h.
  struct Step {
    int code;
    uint16_t stored;            // at A5 - 4720h
    uint16_t c1D4C, c15B8, c17D8;
  } steps[] = {
      {3, 2, 1, 1, 0},
      {12, 2, 1, 1, 0},   // taken from the words, starts nothing
      {0, 2, 1, 2, 1},
      {0x10B, 10, 2, 3, 1},  // the code's low byte
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.code);
    d->Play(s.code);
    EXPECT_EQ(d->GetPending(), 1);
    EXPECT_EQ(d->GetCode(), s.code & 0xFF);
    // Taken after Play, so the difference covers the Update alone.
    const uint64_t before = d->GetMainCpu().ElapsedCycles();
    d->Update(0.01, 44100);
    EXPECT_EQ(d->GetPending(), 0) << "the loop cleared the flag";
    EXPECT_LT(d->GetMainCpu().ElapsedCycles() - before, 2000u) << "the idle write ends the slice";
    EXPECT_EQ(Word(ram, kA5 - 0x4720 - 0x200000), s.stored);
    EXPECT_EQ(Word(ram, 0x10000), s.c1D4C);
    EXPECT_EQ(Word(ram, 0x10002), s.c15B8);
    EXPECT_EQ(Word(ram, 0x10004), s.c17D8);
  }
}

// Interleaves main slices, the sound timer and new codes, then looks for each processor's own
// marker: A5 on the main side, D3 and the idle PC on the sound side.
TEST_F(TaitoMainBoardTest, EachProcessorKeepsItsOwnRegisters) {
  auto* d = Open<GalacticStormDriver>("galastrm", GalastrmMain());
  ASSERT_NE(d, nullptr);
  for (int round = 0; round < 3; ++round) {
    d->Update(0.005, 44100);
    d->OnTimer(TaitoEnsoniqSound::kTimerId);
    d->Play(round + 1);
    d->Update(0.005, 44100);
    EXPECT_EQ(cpumem_current_cpu(), 0) << "slot 0 stays active between calls";
    EXPECT_EQ(d->GetMainCpu().GetRegister(M68K_REG_A0 + 5), kA5);
    // MOVE.W sets only the low half of D3, so the upper half is masked off.
    EXPECT_EQ(d->GetSound().Cpu().GetRegister(M68K_REG_D0 + 3) & 0xFFFF, kSoundMarker);
    EXPECT_EQ(d->GetSound().Cpu().GetRegister(M68K_REG_PC), 0xC00404);
  }
}

TEST_F(TaitoMainBoardTest, SamplesAndTheSharedRam) {
  // The first ROM's 100000h bytes each fill one 16-bit sample word, so they take up 200000h bytes,
  // and "pcm" is placed right behind them.
  const Bytes pcms = boardtest::Pattern(0x100000, 3);
  const Bytes pcm = boardtest::Pattern(0x100, 4);
  auto* d = Open<GalacticStormDriver>("galastrm", GalastrmMain(), {{"pcms.bin", pcms}, {"pcm.bin", pcm}},
                                      {{"pcms", "pcms.bin", 0}, {"pcm", "pcm.bin", 0x200000}});
  ASSERT_NE(d, nullptr);
  const std::vector<uint8_t>& samples = d->GetSound().Samples();
  // A ROM byte lands in the odd byte of its sample word, hence the + 1. In the places checked, the
  // 40000h-byte blocks of "pcms" trade places in pairs: block 0 with block 1, and block 2 into
  // block 3.
  EXPECT_EQ(samples[2 * 0x40000 + 1], pcms[0]) << "byte 0 in word 40000h";
  EXPECT_EQ(samples[1], pcms[0x40000]) << "byte 40000h in word 0";
  EXPECT_EQ(samples[2 * 0xC0000 + 1], pcms[0x80000]);
  EXPECT_EQ(samples[0x200000 + 1], pcm[0]);
  EXPECT_EQ(samples[0x200000 + 3], pcm[1]);
  EXPECT_EQ(samples[0x200000], 0);
  EXPECT_EQ(d->GetSound().BankMask(), 7u);

  // The main processor's byte i at both bytes of the 68000's word 140000h + 2i.
  d->GetSound().Shared()[5] = 0xAB;
  // Two neighbouring cells with different values tell the access widths apart: a byte read at
  // either half of the word gives cell 5, while a word read gives cell 5 high and cell 6 low.
  d->GetSound().Shared()[6] = 0xCD;
  // The cpumem calls go through the selected processor's memory map, so the sound processor must
  // be selected before its addresses are used.
  d->GetSound().Cpu().Select();
  EXPECT_EQ(cpumem_read8(0x14000A), 0xAB);
  EXPECT_EQ(cpumem_read8(0x14000B), 0xAB);
  EXPECT_EQ(cpumem_read16(0x14000A), 0xABCD);
  // 140FFEh is cell FFEh / 2 = 7FFh, the last one, so the low byte goes round to cell 0.
  cpumem_write16(0x140FFE, 0x1122);
  EXPECT_EQ(d->GetSound().Shared()[0x7FF], 0x11);
  EXPECT_EQ(d->GetSound().Shared()[0], 0x22) << "the next byte wraps";
  // Back on the main processor's map, where the same cell 5 is found at 600000h + 5, one address
  // per cell.
  d->GetMainCpu().Select();
  EXPECT_EQ(cpumem_read8(0x600005), 0xAB);
}

// ---- Grid Seeker, Riding Fight, Ring Rage ---------------------------------------------

constexpr uint32_t kA5Gs = 0x410000;

// Reset: SSP 41FF00h, PC at the loop; the level-2 autovector (68h) and the
// level-3 one (6Ch) to an RTE at 500h; the initialisation routines return;
// the two sound routines count at 418000h and 418002h.
Image GridSeekerMain(uint32_t loop, uint32_t init, uint32_t first, uint32_t second) {
  // The four addresses differ between the games, so the test passes them in. The reset PC is the
  // loop itself, which the image leaves empty for the driver to fill.
  Image p(kMainImage);
  p.at(0).long_be(0x0041FF00).long_be(loop);
  p.at(0x68).long_be(0x500).long_be(0x500);
  // Written out instead of using Counter, because an interrupt handler must end in RTE, not RTS.
  p.at(0x500).words({0x5279}).long_be(0x418004).words({0x4E73});  // count, RTE
  p.at(init).words({0x4E75});
  Counter(p, first, 0x418000);
  Counter(p, second, 0x418002);
  return p;
}

TEST_F(TaitoMainBoardTest, GridSeekerPairsGoToTheirRoutines) {
  auto* d = Open<GridSeekerDriver>("gseeker", GridSeekerMain(0x424, 0x5974, 0x640C, 0x6370));
  ASSERT_NE(d, nullptr);
  const std::vector<uint8_t>& main = d->GetMain();
  EXPECT_EQ(main[0x424], 0x4B);
  EXPECT_EQ(main[0x437E], 0x59);
  EXPECT_EQ(main[0x437F], 0xD4);
  EXPECT_EQ(main[0x639E], 0x4E);
  EXPECT_EQ(main[0x6437], 0x75);

  // The high byte picks the pair and the low byte is the code: 105h is code 5 for pair 1, and the
  // plain 7 further down goes to pair 0.
  d->Play(0x105);
  EXPECT_EQ(d->GetPair(1).flag, 1);
  EXPECT_EQ(d->GetPair(1).code, 5);
  EXPECT_EQ(d->GetPair(0).flag, 0) << "pair A is left alone";
  const uint64_t before = d->GetMainCpu().ElapsedCycles();
  d->Update(0.01, 44100);
  EXPECT_LT(d->GetMainCpu().ElapsedCycles() - before, 2000u) << "the idle write ends the slice";
  const std::vector<uint8_t>& ram = d->GetRam();
  EXPECT_EQ(d->GetPair(1).flag, 0);
  // Each pair has its own word below A5 and its own routine: pair 1 uses A5 - 2E98h and the second
  // counter, pair 0 uses A5 - 2E94h and the first.
  EXPECT_EQ(Word(ram, kA5Gs - 0x2E98 - 0x400000), 5);
  EXPECT_EQ(Word(ram, 0x18002), 1);
  EXPECT_EQ(Word(ram, 0x18000), 0);

  d->Play(7);
  d->Update(0.01, 44100);
  EXPECT_EQ(Word(ram, kA5Gs - 0x2E94 - 0x400000), 7);
  EXPECT_EQ(Word(ram, 0x18000), 1);

  // The frame interrupt is taken at once (the loop runs with every level
  // on); its handler runs in the next slice.
  const uint16_t frames = Word(ram, 0x18004);
  // The count is read beforehand because only the increase matters. After the timer call the line
  // is already clear, yet the count goes up only once Update has run the handler.
  d->OnTimer(GridSeekerDriver::kFrameTimerId);
  EXPECT_EQ(d->GetMainCpu().GetLine(2), CPU_LINE_CLEAR);
  d->Update(0.01, 44100);
  EXPECT_EQ(Word(ram, 0x18004), frames + 1);
  EXPECT_EQ(d->GetMainCpu().GetRegister(M68K_REG_A0 + 5), kA5Gs);
  EXPECT_EQ(d->GetSound().BankMask(), 15u);
}

TEST_F(TaitoMainBoardTest, RidingFightTakesCodeFFFirst) {
  auto* d = Open<GridSeekerDriver>("ridingf", GridSeekerMain(0x404, 0x6BAE, 0x8A72, 0x8A38));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVariant(), GridSeekerDriver::kRidingf);
  const std::vector<uint8_t>& main = d->GetMain();
  EXPECT_EQ(Bytes(main.begin() + 0x68, main.begin() + 0x6C), (Bytes{0, 0, 0x05, 0x00})) << "level 3 copied to 2";
  EXPECT_EQ(main[0x7CAC], 0x6C);
  const std::vector<uint8_t>& ram = d->GetRam();
  EXPECT_EQ(ram[0x81D2], 1);
  EXPECT_EQ(d->GetPair(0).flag, 1) << "the boot ends at the loop's first idle write";
  // The boot left the flag set, so this first slice is the one that takes the waiting code: FFh is
  // stored, the first routine runs once and the flag drops.
  d->Update(0.01, 44100);
  EXPECT_EQ(ram[kA5Gs - 0x7ACA - 0x400000], 0xFF) << "the first code taken";
  EXPECT_EQ(Word(ram, 0x18000), 1);
  EXPECT_EQ(d->GetPair(0).flag, 0);
}

TEST(TaitoList, DriversXmlListsTheEnsoniqBoards) {
  const std::string path = ::testing::TempDir() + "taito_drivers.xml";
  ASSERT_TRUE(app::link_write_driver_list(path));
  std::ifstream in(path);
  const std::string xml((std::istreambuf_iterator<char>(in)), {});
  const size_t driver = xml.find("<driver><name>taito</name>");
  ASSERT_NE(driver, std::string::npos);
  // The search starts at the taito entry, and a hit must come before that entry's closing tag, so
  // a subtype listed under a later driver does not count. A missing name gives npos, the largest
  // value, and fails the comparison too.
  for (const char* type : {"f3system", "galastrm", "gseeker", "ridingf", "ringrage"})
    EXPECT_LT(xml.find(std::string("<subtype><name>") + type + "</name>", driver), xml.find("</driver>", driver))
        << type;
}

}  // namespace

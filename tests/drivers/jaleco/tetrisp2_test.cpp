#include <gtest/gtest.h>

#include <vector>

#include "core/timer.h"
#include "drivers/jaleco/jaleco_family.h"
#include "drivers/jaleco/tetrisp2_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "tests/support/crc_forge.h"

namespace {

using x68ktest::Asm;

constexpr uint8_t kToneCode = 0x10;
constexpr uint32_t kStarts = 0x100000, kCommands = 0x100002, kUpdates = 0x100004;

// A game as far as the driver's command loop reaches it: the reset goes to
// the loop at 0x2492; the sound start (0x1D67A) counts in 0x100000, the
// command routine (0x1D74A) in 0x100002 and, for code 0x10, calls the
// YMZ280B tone; the second routine (0x1D28C) counts in 0x100004; level 2
// returns at once.
std::vector<uint8_t> Game() {
  Asm a(0x20000);
  a.org(0).l(0x200000).l(0x2492);
  a.vector(26, 0x400);
  a.org(0x400).w({0x4E73});
  a.org(0x1D67A).count(kStarts).w({0x4E75});
  a.org(0x1D74A).count(kCommands).w({0x0C41, kToneCode}).branch(0x6600, "skip");  // CMPI.W #$10,D1 / BNE
  a.w({0x4EB9}).l(0x1E000);
  a.label("skip").w({0x4E75});
  a.org(0x1D28C).count(kUpdates).w({0x4E75});
  a.org(0x1E000);
  for (const auto& [reg, value] : boardtest::Ymz280bToneWrites()) a.move_b(reg, 0x800001).move_b(value, 0x800003);
  a.w({0x4E75});
  return a.Build();
}

// The program as its two byte-lane files.
std::vector<mirl_test::Member> Lanes(const std::vector<uint8_t>& image) {
  boardtest::Image p(image.size());
  p.bytes = image;
  return {{"even.bin", p.Half(true, image.size() / 2)}, {"odd.bin", p.Half(false, image.size() / 2)}};
}

struct TetrisPlus2Test : boardtest::BoardTest {
  void Open(uint32_t odd_crc = 0) {
    SetUpBoard(&ssRegisterFamily_jaleco);
    MakeArchive("tetrisp2", Lanes(Game()));
    Entry("jaleco", "tetrisp2", "tetrisp2", {{"code", "even.bin", 0}, {"code", "odd.bin", 1}});
    if (odd_crc) entry->roms[1].crc32 = odd_crc;
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  TetrisPlus2Driver* d() { return driver<TetrisPlus2Driver>(); }
  uint16_t Word(uint32_t address) {
    const uint8_t* w = d()->GetWork() + (address - TetrisPlus2Driver::kWorkStart);
    return static_cast<uint16_t>(w[0] << 8 | w[1]);
  }
};

// Codes below 0xC4 reach the game's routines, higher ones only the loop; a
// code above 0xFF gives its low byte.
TEST_F(TetrisPlus2Test, CommandLoopPassesCodesBelowC4) {
  Open();
  Render(0.02);
  EXPECT_EQ(Word(kStarts), 1);
  const struct {
    int code;
    bool passed;
  } cases[] = {{0x05, true}, {0xC4, false}, {0xFF, false}, {0x1AB, true}, {0xC3, true}};
  uint16_t commands = Word(kCommands);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(d()->Play(c.code));
    EXPECT_EQ(TetrisPlus2Driver::Read(TetrisPlus2Driver::kCodeAddress), static_cast<uint32_t>(c.code & 0xFF));
    Render(0.02);
    EXPECT_EQ(Word(kCommands) - commands, c.passed ? 1 : 0);
    EXPECT_EQ(Word(kUpdates), Word(kCommands));
    commands = Word(kCommands);
  }
}

// While nothing is pending the loop's clearing write ends each execute
// call; the frame interrupt comes 60 times a second.
TEST_F(TetrisPlus2Test, IdleWriteEndsTheSlice) {
  Open();
  Render(0.02);
  std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
  const uint64_t before = d()->GetCpu().ElapsedCycles();
  d()->GetCpu().Execute(100000);
  EXPECT_LT(d()->GetCpu().ElapsedCycles() - before, 200u);
  EXPECT_DOUBLE_EQ(d()->GetFrameTimer()->period, 1.0 / 60.0);
  EXPECT_EQ(d()->GetCode()[0x2492], 0x4E);  // the patched loop
  EXPECT_EQ(d()->GetCode()[0x2492 + 47], 0xE0);
}

// The lanes interleave; a lane whose CRC does not match the archive's entry
// stores nothing.
TEST_F(TetrisPlus2Test, LanesInterleaveAndAWrongCrcStoresNothing) {
  Open();
  EXPECT_EQ(d()->GetCode()[0x1D67A], 0x52);  // ADDQ.W #1,... high byte
  EXPECT_EQ(d()->GetCode()[0x1D67B], 0x79);
  ssSoundTask::DestroyInstance();
  Open(0x12345678);
  EXPECT_EQ(d()->GetCode()[0x1D67A], 0x52);
  EXPECT_EQ(d()->GetCode()[0x1D67B], 0x00);
}

// The board as the player reaches it: the code chosen from the catalogue
// reaches the game's command routine, which keys the YMZ280B tone.
TEST(TetrisPlus2Catalogue, CodeKeysTheTone) {
  std::vector<mirl_test::Member> members = Lanes(Game());
  members.push_back({"pcm.bin", boardtest::Ymz280bSquarePcm()});
  boardtest::ExpectCatalogueTone(
      {.family = "jaleco", .type = "tetrisp2", .archive = "tetrisp2",
       .members = members,
       .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "pcm.bin"}}, .code = kToneCode},
      {.hz = boardtest::kYmz280bSquareHz});
}

}  // namespace

#include <gtest/gtest.h>

#include <vector>

#include "core/timer.h"
#include "drivers/jaleco/jaleco_family.h"
#include "drivers/jaleco/tetrisp2_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "tests/support/crc_forge.h"
#include "tests/drivers/jaleco/tetrisp2_fixture.h"

namespace {

using namespace tetrisp2test;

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

}  // namespace

// The MCB arena in emulated memory: the chain's bytes after each operation.
#include <gtest/gtest.h>

#include <vector>

#include "machines/dos/dos_memory.h"
#include "tests/machines/dos/flat_machine.h"

namespace {

struct Mcb {
  uint8_t type;
  uint16_t owner, size;
};

class DosArena : public ::testing::Test {
 protected:
  Mcb At(uint32_t mcb) const {
    return {m.Read8(mcb * 16), m.Read16(mcb * 16 + 1), m.Read16(mcb * 16 + 3)};
  }
  uint32_t Alloc(uint32_t paragraphs, uint32_t strategy = 0) {
    uint32_t s = 0;
    EXPECT_EQ(arena.Allocate(s, paragraphs, strategy), 0);
    return s;
  }

  FlatDosMachine m;
  CPCHDosMemory arena{&m};
};

TEST_F(DosArena, InitWritesOneFreeBlock) {
  arena.Init(0x0564, 0xA000);
  const Mcb first = At(0x0564);
  EXPECT_EQ(first.type, 'Z');
  EXPECT_EQ(first.owner, 0);
  EXPECT_EQ(first.size, 0x9A9B);
}

TEST_F(DosArena, ExactFitWritesNoNewMcb) {
  arena.Init(0x1000, 0x1101);  // one free block of 100h
  std::fill(m.memory.begin() + 0x11010, m.memory.begin() + 0x11030, 0xEE);
  EXPECT_EQ(Alloc(0x100), 0x1001u);
  EXPECT_EQ(At(0x1000).type, 'M');
  EXPECT_EQ(At(0x1000).size, 0x100);
  for (uint32_t a = 0x11010; a < 0x11030; ++a) ASSERT_EQ(m.memory[a], 0xEE) << a;
}

TEST_F(DosArena, LastFitTakesTheTopOfTheBlock) {
  arena.Init(0x1000, 0x1101);
  EXPECT_EQ(Alloc(0x10, 2), 0x10F1u);
  EXPECT_EQ(At(0x1000).type, 'Z');
  EXPECT_EQ(At(0x1000).size, 0xEF);
  EXPECT_EQ(At(0x10F0).type, 'M');
  EXPECT_EQ(At(0x10F0).size, 0x10);
}

TEST_F(DosArena, FirstFitSplitsAndBestFitTakesTheSmallestBlock) {
  arena.Init(0x1000, 0x2000);
  const uint32_t a = Alloc(0x40), b = Alloc(0x1), c = Alloc(0x20), d = Alloc(0x1), e = Alloc(0x30);
  Alloc(0x1);  // keeps e's free block apart from the rest
  EXPECT_EQ(a, 0x1001u);
  EXPECT_EQ(At(0x1000 + 0x41).type, 'M');  // b's MCB follows a's block
  for (uint32_t s : {a, c, e}) ASSERT_EQ(arena.Free(s, true), 0);
  (void)b;
  (void)d;
  EXPECT_EQ(arena.SetStrategy(1), 0);
  EXPECT_EQ(Alloc(0x18, 1), c);  // 20h is the smallest free block of 18h or more
  EXPECT_EQ(At(c - 1).size, 0x18);
  EXPECT_EQ(At(c + 0x18).type, 'Z');
  EXPECT_EQ(At(c + 0x18).size, 0x20 - 0x18 - 1);
  uint32_t largest = 0;
  EXPECT_EQ(arena.Allocate(largest, 0x8000, 0), 8);
  EXPECT_GT(largest, 0x40u);  // the tail block
  EXPECT_EQ(arena.SetStrategy(3), 1);
  EXPECT_EQ(arena.Strategy(), 1u);
}

TEST_F(DosArena, FreeingBetweenTwoFreeBlocksMergesAllThree) {
  arena.Init(0x1000, 0x2000);
  const uint32_t a = Alloc(0x10), b = Alloc(0x20), c = Alloc(0x30);
  const uint32_t d = Alloc(0x40);  // used: the run ends before it
  ASSERT_EQ(arena.Free(a, true), 0);
  ASSERT_EQ(arena.Free(c, true), 0);
  ASSERT_EQ(arena.Free(b, true), 0);
  EXPECT_EQ(At(a - 1).type, 'Z');
  EXPECT_EQ(At(a - 1).size, 0x10 + 0x20 + 0x30 + 2);
  EXPECT_EQ(At(d - 1).type, 'M');
  uint32_t found = 0;
  EXPECT_EQ(arena.FindFree(found, 0x62, 0), 0);
  EXPECT_EQ(found, a);
}

TEST_F(DosArena, StrictFreeTakesOnlyProgramBlocks) {
  arena.Init(0x1000, 0x2000);
  const uint32_t s = Alloc(0x10);
  const uint8_t name[11] = {'D', 'R', 'I', 'V', 'E', 'R', ' ', ' ', 'S', 'Y', 'S'};
  arena.SetOwner(s, 'D', name);
  EXPECT_EQ(m.memory[(s - 1) * 16 + 8], 'D');
  EXPECT_EQ(arena.Free(s, true), 9);
  EXPECT_EQ(arena.Free(s, false), 0);
  EXPECT_EQ(arena.Free(s, false), 9);  // free now
  EXPECT_EQ(arena.Free(0x1234, false), 9);
}

TEST_F(DosArena, ResizeWritesOnlyWhatChanges) {
  arena.Init(0x1000, 0x2000);
  const uint32_t a = Alloc(0x10), b = Alloc(0x10);
  uint32_t maximum = 0;
  // Followed by a used block: nothing is written.
  const std::vector<uint8_t> before = m.memory;
  EXPECT_EQ(arena.Resize(maximum, a, 0x10, true), 0);
  EXPECT_EQ(m.memory, before);
  // Followed by a free block: its MCB is written again (name bytes cleared).
  m.memory[(b + 0x10) * 16 + 8] = 'X';
  EXPECT_EQ(arena.Resize(maximum, b, 0x10, true), 0);
  EXPECT_EQ(m.memory[(b + 0x10) * 16 + 8], 0);
  EXPECT_EQ(At(b + 0x10).type, 'Z');
  const uint16_t rest = At(b + 0x10).size;
  // Growing into the free block, and past it.
  EXPECT_EQ(arena.Resize(maximum, b, 0x10 + 1 + rest, true), 0);
  EXPECT_EQ(At(b - 1).size, 0x11 + rest);
  EXPECT_EQ(arena.Resize(maximum, a, 0x11, true), 8);
  EXPECT_EQ(maximum, 0x10u);
  // Shrinking leaves a free remainder.
  EXPECT_EQ(arena.Resize(maximum, a, 0x4, true), 0);
  EXPECT_EQ(At(a + 4).type, 'Z');
  EXPECT_EQ(At(a + 4).size, 0x10 - 4 - 1);
}

TEST_F(DosArena, DamagedChainFailsEveryOperation) {
  arena.Init(0x1000, 0x2000);
  const uint32_t a = Alloc(0x10), b = Alloc(0x10);
  m.memory[(b - 1) * 16] = 'Q';  // a program overwrote b's MCB
  uint32_t out = 0;
  EXPECT_EQ(arena.Allocate(out, 0x100, 0), 7);
  EXPECT_EQ(arena.FindFree(out, 0x100, 0), 7);
  EXPECT_EQ(arena.Free(b, false), 7);
  EXPECT_EQ(arena.CheckBlock(b, false), 7);
  EXPECT_EQ(arena.Resize(out, a, 0x10, false), 7);  // its neighbour is the damage
  EXPECT_EQ(arena.Merge(), 7);
  EXPECT_EQ(arena.CheckBlock(a, true), 0);  // found before the walk reaches it
}

}  // namespace

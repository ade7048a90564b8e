// The PC-8801 interrupt controller on its own: requests, the enable port,
// the priority level and the acknowledge.
#include <gtest/gtest.h>

#include "drivers/pc88/pc88_interrupt.h"

namespace {

// Drives the interrupt controller with no processor attached, each test starting from a fresh
// reset. A raised request is kept only if its level is enabled, and it asserts the line only while
// the level mask also lets it through. Acknowledging takes one request and closes the mask, so a
// level write must come before the next one.
struct Pic : ::testing::Test {
  Pc88InterruptController pic;
  void SetUp() override { pic.Reset(); }
};

TEST_F(Pic, ResetAllowsLevelsBelowSevenWithOnlyTheUpperLevelsEnabled) {
  EXPECT_EQ(pic.GetLevel(), 7);
  EXPECT_EQ(pic.GetLevelMask(), 0x7Fu);
  EXPECT_EQ(pic.GetEnableMask(), 0xF8u);
  EXPECT_EQ(pic.GetPending(), 0u);
  EXPECT_FALSE(pic.IsLineAsserted());
}

TEST_F(Pic, EnablePortBitsMapToLevelsTwoOneAndZero) {
  // The three low bits map in reverse order: 1 adds 0x04 to the fixed 0xF8, giving 0xFC. Levels 3
  // to 7 stay enabled whatever is written, and the upper bits are ignored.
  const struct {
    uint8_t value;
    uint32_t mask;
  } cases[] = {{0, 0xF8}, {1, 0xFC}, {2, 0xFA}, {4, 0xF9}, {7, 0xFF}, {0xF8, 0xF8}};
  for (const auto& c : cases) {
    pic.WriteEnable(c.value);
    EXPECT_EQ(pic.GetEnableMask(), c.mask) << int(c.value);
  }
}

TEST_F(Pic, RequestOnADisabledLevelIsLost) {
  // The clock is level 2, whose bit 0x04 is missing from the reset mask 0xF8.
  pic.Raise(Pc88InterruptController::kClock);
  EXPECT_EQ(pic.GetPending(), 0u);
  pic.WriteEnable(1);  // enabling it later does not bring it back
  EXPECT_EQ(pic.GetPending(), 0u);
  EXPECT_FALSE(pic.IsLineAsserted());
  pic.Raise(Pc88InterruptController::kClock);
  EXPECT_TRUE(pic.IsLineAsserted());
}

TEST_F(Pic, DisablingAPendingLevelDropsItAndClearsTheLine) {
  pic.WriteEnable(2);
  pic.Raise(Pc88InterruptController::kRetrace);
  EXPECT_TRUE(pic.IsLineAsserted());
  pic.WriteEnable(0);
  EXPECT_EQ(pic.GetPending(), 0u);
  EXPECT_FALSE(pic.IsLineAsserted());
}

TEST_F(Pic, AcknowledgeBlocksEveryLevelUntilTheNextLevelWrite) {
  pic.WriteEnable(3);
  pic.Raise(Pc88InterruptController::kRetrace);
  pic.Raise(Pc88InterruptController::kSound);
  EXPECT_EQ(pic.Acknowledge(), 2);  // the lower level wins
  EXPECT_FALSE(pic.IsLineAsserted());
  EXPECT_EQ(pic.GetPending(), 0x10u);  // the sound request waits
  // With every level blocked the result is 0 and the waiting request is not consumed.
  EXPECT_EQ(pic.Acknowledge(), 0);
  pic.WriteLevel(5);
  EXPECT_TRUE(pic.IsLineAsserted());
  EXPECT_EQ(pic.Acknowledge(), 8);
}

TEST_F(Pic, LevelWritesSetTheMaskAndKeepTheLowNibble) {
  const struct {
    uint8_t value;
    uint8_t level;
    uint32_t mask;
  } cases[] = {{0, 0, 0x00}, {3, 3, 0x07}, {5, 5, 0x1F}, {8, 8, 0xFF}, {0x1F, 0x0F, 0xFF}, {0xFF, 0x0F, 0xFF}};
  // Level n passes levels 0 to n - 1, so 3 gives 0x07; from 8 up all eight pass.
  for (const auto& c : cases) {
    pic.WriteLevel(c.value);
    EXPECT_EQ(pic.GetLevel(), c.level) << int(c.value);
    EXPECT_EQ(pic.GetLevelMask(), c.mask) << int(c.value);
  }
}

TEST_F(Pic, LevelThreeHoldsTheSoundRequestBackUntilFive) {
  pic.WriteLevel(0);
  pic.Raise(Pc88InterruptController::kSound);
  EXPECT_FALSE(pic.IsLineAsserted());  // 0 blocks all
  // Mask 0x07 misses the sound request's bit 0x10; level 5 gives 0x1F, which includes it.
  pic.WriteLevel(3);
  EXPECT_FALSE(pic.IsLineAsserted());
  EXPECT_EQ(pic.Acknowledge(), 0);
  pic.WriteLevel(5);
  EXPECT_TRUE(pic.IsLineAsserted());
  EXPECT_EQ(pic.Acknowledge(), 8);
}

TEST_F(Pic, VectorsAreTwiceTheLevel) {
  pic.WriteEnable(7);
  const struct {
    int level, vector;
  } cases[] = {{0, 0}, {1, 2}, {2, 4}, {4, 8}};
  for (const auto& c : cases) {
    // Needed on each pass, because the previous acknowledge blocked every level.
    pic.WriteLevel(8);
    pic.Raise(c.level);
    EXPECT_EQ(pic.Acknowledge(), c.vector);
  }
  // Clear of a level that is not pending changes nothing.
  pic.WriteLevel(8);
  pic.Clear(3);
  EXPECT_FALSE(pic.IsLineAsserted());
}

}  // namespace

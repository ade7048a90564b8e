#include <gtest/gtest.h>

#include <vector>

#include "drivers/bootleg/bootleg_family.h"
#include "drivers/bootleg/masao_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/bootleg/masao_fixture.h"

namespace {

using namespace masaotest;

struct MasaoTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_bootleg);
    MakeArchive("masaofix", {{"sound.bin", MasaoProgram()}});
    Entry("bootleg", "masao", "masaofix", {{"code", "sound.bin", 0}});
  }
  MasaoDriver* d() { return driver<MasaoDriver>(); }
  // The AY's address port, as the program selects a register.
  static void Select(uint8_t reg) { MasaoDriver::HandlerWrite(0x6000, reg); }
};

TEST_F(MasaoTest, OnlyListedCodesAfterTheFirstAreHandedOver) {
  ASSERT_TRUE(Start());
  for (int code : {0x55, 0x01, 0xFF}) {  // unlisted, the first entry, the end mark
    d()->Play(code);
    EXPECT_EQ(d()->GetLine(0), 0) << code;
    EXPECT_EQ(d()->GetCounter(), 0) << code;
    EXPECT_EQ(d()->GetCode(), 0) << code;
  }
  d()->Play(0x100 | kThreeCode);  // the low byte is the code
  EXPECT_EQ(d()->GetCode(), kThreeCode);
  EXPECT_EQ(d()->GetCounter(), 3);
  EXPECT_EQ(d()->GetLine(0), 1);
}

TEST_F(MasaoTest, TheLineClearsOnTheCountedPortASelection) {
  ASSERT_TRUE(Start());
  d()->Play(kThreeCode);
  d()->Play(kToneCode);  // ignored while the hand-over is under way
  EXPECT_EQ(d()->GetCode(), kThreeCode);
  Select(7);  // other registers do not count
  Select(15);
  EXPECT_EQ(d()->GetCounter(), 3);
  Select(14);
  EXPECT_EQ(MasaoDriver::HandlerRead(0x4000), kThreeCode);  // port A reads the code
  Select(14);
  EXPECT_EQ(d()->GetLine(0), 1);
  Select(14);
  EXPECT_EQ(d()->GetLine(0), 0);
  EXPECT_EQ(d()->GetCounter(), 0);
  d()->Play(kToneCode);  // taken again once idle
  EXPECT_EQ(d()->GetCode(), kToneCode);
}

TEST_F(MasaoTest, StopLeavesAHandOverUnderWay) {
  ASSERT_TRUE(Start());
  d()->Play(kLongCode);
  // The restarted program takes part of the count in its first run.
  EXPECT_TRUE(d()->Stop());
  EXPECT_GT(d()->GetCounter(), 0);
  EXPECT_EQ(d()->GetLine(0), 1);
  d()->Play(kToneCode);
  EXPECT_EQ(d()->GetCode(), kLongCode);
  EXPECT_EQ(d()->GetAy()->GetRegister(7), 0x3F);  // outputs off
  for (int reg = 8; reg < 14; ++reg) EXPECT_EQ(d()->GetAy()->GetRegister(reg), 0) << reg;
}

TEST_F(MasaoTest, ACodeWithCountZeroLeavesTheLineRaised) {
  ASSERT_TRUE(Start());
  d()->Play(kZeroCode);
  EXPECT_EQ(d()->GetLine(0), 1);
  EXPECT_EQ(d()->GetCounter(), 0);
  d()->Update(0.01, 0);  // the hold acknowledge leaves an asserted line
  EXPECT_EQ(d()->GetLine(0), 1);
}

TEST_F(MasaoTest, TheProgramTakesTheCodeThroughPortA) {
  ASSERT_TRUE(Start());
  d()->Play(kThreeCode);
  d()->Update(0.02, 0);  // three interrupts, one selection each
  EXPECT_EQ(d()->GetCounter(), 0);
  EXPECT_EQ(d()->GetLine(0), 0);
  EXPECT_EQ(d()->GetRam()[0x100], kThreeCode);
}

}  // namespace


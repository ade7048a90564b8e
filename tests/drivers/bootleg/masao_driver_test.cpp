#include <gtest/gtest.h>

#include <vector>

#include "drivers/bootleg/bootleg_family.h"
#include "drivers/bootleg/masao_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

constexpr uint16_t kAyPeriod = 200;
constexpr uint8_t kToneCode = 0x10;   // count 1
constexpr uint8_t kThreeCode = 0x20;  // count 3
constexpr uint8_t kZeroCode = 0x30;   // count 0
constexpr uint8_t kLongCode = 0x40;   // count 250

// Masao's sound ROM in miniature. Its interrupt handler selects the AY's
// port-A register, reads the code there and keeps it at 0x2100; code 0x10
// keys an AY tone. The command table lists 0x01 (the entry Play passes
// over), 0x10, 0x20, 0x30 and 0x40 with counts 1, 3, 0 and 250.
std::vector<uint8_t> MasaoProgram() {
  Image p(0x1000);
  // DI / LD SP,23F0h / IM 1 / EI / JR $
  p.emit({0xF3, 0x31, 0xF0, 0x23, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  // 0038: LD A,14 / LD (6000h),A / LD A,(4000h) / LD (2100h),A
  p.at(0x0038).emit({0x3E, 0x0E, 0x32, 0x00, 0x60, 0x3A, 0x00, 0x40, 0x32, 0x00, 0x21});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesStore(boardtest::AyToneWrites(kAyPeriod), 0x6000, 0x4000)));
  p.emit({0xFB, 0xED, 0x4D});  // EI / RETI
  p.at(MasaoDriver::kCommandTable).emit({0x01, kToneCode, kThreeCode, kZeroCode, kLongCode, 0xFF});
  p.at(MasaoDriver::kCountTable).emit({9, 1, 3, 0, 250});
  return p.bytes;
}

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

#include "tests/drivers/catalogue_play.h"

namespace {

// Masao from the catalogue: code 0x10's hand-over keys the AY tone.
TEST(MasaoCatalogue, PlaysTheAyTone) {
  boardtest::ExpectCatalogueTone({.family = "bootleg", .type = "masao", .archive = "masaocat",
                                  .members = {{"prog.bin", MasaoProgram()}},
                                  .roms = {{"code", "prog.bin"}}, .code = kToneCode},
                                 {.hz = MasaoDriver::kAyClock / (16.0 * kAyPeriod)});
}

}  // namespace

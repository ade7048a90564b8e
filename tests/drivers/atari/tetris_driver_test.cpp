/*
 * Runs a synthetic 6502 game under the Tetris driver and reads the outcome from RAM, where the
 * game's routines count their calls and keep the last code started. Play leaves a code in RAM byte
 * 0; the next timer tick passes it to the start routine and puts back 0xFF, so a test must call
 * Tick before it looks for a start.
 */
#include <gtest/gtest.h>

#include "drivers/atari/atari_family.h"
#include "drivers/atari/tetris_driver.h"
#include "drivers/base/driver_info.h"
#include "sound/chips/pokey.h"
#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/atari/tetris_fixture.h"

namespace {

using namespace tetristest;

struct TetrisTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_atari);
    ASSERT_TRUE(StartTitle("atari", "tetris", "tetfix", {{"game.bin", Game()}}, {{"code", "game.bin", 0}}));
  }
  AtariTetrisDriver* d() { return driver<AtariTetrisDriver>(); }
  uint8_t Ram(uint16_t a) { return d()->GetRam()[a]; }
  // The timer raises the interrupt, and the 1 ms of CPU time lets its handler finish before RAM is
  // read.
  void Tick() {
    d()->OnTimer(AtariTetrisDriver::kTimerId);
    d()->Update(0.001, Rate());
  }
};

TEST_F(TetrisTest, PlayerCallsInitOnceAndUpdateEveryTick) {
  EXPECT_EQ(Ram(kInits), 1);
  EXPECT_EQ(Ram(0x0000), 0xFF);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "ATARI TETRIS");
  const uint8_t updates = Ram(kUpdates);
  Tick();
  Tick();
  EXPECT_EQ(Ram(kUpdates), uint8_t(updates + 2));
  EXPECT_EQ(d()->GetCpu().GetLine(0), 0);  // the player's 3800h write
  EXPECT_EQ(Ram(kStarts), 0);
  EXPECT_EQ(d()->GetImage()[0xD713], 0x20);
  EXPECT_EQ(d()->GetImage()[0xFFFC], 0x00);  // the vectors stay as loaded
}

TEST_F(TetrisTest, CodesStartAtTheNextTick) {
  ASSERT_TRUE(d()->Play(0x0123));
  EXPECT_EQ(Ram(0x0000), 0x23);
  EXPECT_EQ(Ram(kStarts), 0);
  Tick();
  EXPECT_EQ(Ram(kStarts), 1);
  EXPECT_EQ(Ram(kStartedWith), 0x23);
  EXPECT_EQ(Ram(0x0000), 0xFF);

  ASSERT_TRUE(d()->Play(0xFF));  // the free marker: nothing starts
  Tick();
  EXPECT_EQ(Ram(kStarts), 1);

  ASSERT_TRUE(d()->Play(0x05));  // two codes in one tick: the second
  ASSERT_TRUE(d()->Play(0x06));
  Tick();
  EXPECT_EQ(Ram(kStarts), 2);
  EXPECT_EQ(Ram(kStartedWith), 0x06);

  ASSERT_TRUE(d()->Stop());  // sound 0
  Tick();
  EXPECT_EQ(Ram(kStartedWith), 0x00);
}

TEST_F(TetrisTest, PokeysByAddressBit4) {
  // Bits 5 to 9 make no difference: 0x2BF6 has bit 4 set and ends in 6, so it lands in register 6
  // of chip 1.
  struct Case {
    uint16_t address;
    int pokey;
    uint8_t reg;
  } cases[] = {{0x2802, 0, 2}, {0x2812, 1, 2}, {0x2BE4, 0, 4}, {0x2BF6, 1, 6}};
  // Each case writes a new value, so after the second one register 2 holds 0x31 in chip 0 and 0x32
  // in chip 1.
  uint8_t value = 0x30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    AtariTetrisDriver::BusWrite(c.address, ++value);
    uint8_t regs[2][16] = {};
    d()->GetPokey(0)->DumpRegisters(regs[0], 16, 0);
    d()->GetPokey(1)->DumpRegisters(regs[1], 16, 0);
    EXPECT_EQ(regs[c.pokey][c.reg], value);
    EXPECT_NE(regs[1 - c.pokey][c.reg], value);
  }
  EXPECT_EQ(AtariTetrisDriver::BusRead(0x3000), 0u);
}

}  // namespace

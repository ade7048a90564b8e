#include <gtest/gtest.h>

#include "drivers/atari/atari_family.h"
#include "drivers/atari/tetris_driver.h"
#include "drivers/base/driver_info.h"
#include "sound/chips/pokey.h"
#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

constexpr uint16_t kInits = 0x20, kUpdates = 0x21, kStartedWith = 0x22, kStarts = 0x23;
constexpr uint8_t kDivider = 71;

// A synthetic game: its sound init, update and start at the addresses the
// player calls (start keeps A and, for 10h, keys a POKEY tone), and an IRQ
// routine that saves the registers and ends in the player's code.
std::vector<uint8_t> Game() {
  boardtest::Image p(0x10000);
  p.at(AtariTetrisDriver::kSoundInit).emit({0xE6, kInits, 0x60});
  p.at(AtariTetrisDriver::kSoundUpdate).emit({0xE6, kUpdates, 0x60});
  std::vector<std::pair<uint16_t, uint8_t>> stores;
  for (const auto& [reg, value] : m6502test::PokeyToneWrites(kDivider)) stores.push_back({uint16_t(0x2800 + reg), value});
  const std::vector<uint8_t> tone = m6502test::Stores(stores);
  p.at(AtariTetrisDriver::kSoundStart)
      .emit({0x85, kStartedWith, 0xE6, kStarts, 0xC9, 0x10, 0xD0, uint8_t(tone.size())})
      .emit(tone)
      .emit({0x60});
  p.at(0x5000).emit({0x48, 0x8A, 0x48, 0x98, 0x48, 0x4C, 0x13, 0xD7});
  p.at(0xFFFA).word_le(0x5000).word_le(AtariTetrisDriver::kMainLoop).word_le(0x5000);
  return p.bytes;
}

struct TetrisTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_atari);
    MakeArchive("tetfix", {{"game.bin", Game()}});
    Entry("atari", "tetris", "tetfix", {{"code", "game.bin", 0}});
    ASSERT_TRUE(Start());
  }
  AtariTetrisDriver* d() { return driver<AtariTetrisDriver>(); }
  uint8_t Ram(uint16_t a) { return d()->GetRam()[a]; }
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
  struct Case {
    uint16_t address;
    int pokey;
    uint8_t reg;
  } cases[] = {{0x2802, 0, 2}, {0x2812, 1, 2}, {0x2BE4, 0, 4}, {0x2BF6, 1, 6}};
  uint8_t value = 0x30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    tetris_write(c.address, ++value);
    uint8_t regs[2][16] = {};
    d()->GetPokey(0)->DumpRegisters(regs[0], 16, 0);
    d()->GetPokey(1)->DumpRegisters(regs[1], 16, 0);
    EXPECT_EQ(regs[c.pokey][c.reg], value);
    EXPECT_NE(regs[1 - c.pokey][c.reg], value);
  }
  EXPECT_EQ(tetris_read(0x3000), 0u);
}

TEST(TetrisCatalogue, CodeFromTheTitleListStartsTheGamesSound) {
  boardtest::ExpectCatalogueTone(
      {.family = "atari", .type = "tetris", .archive = "tetcat", .members = {{"game.bin", Game()}},
       .roms = {{"code", "game.bin", 0}}, .code = 0x10},
      {.hz = m6502test::PokeyToneHz(1789772.0, kDivider), .min_rms = 20.0});
}

}  // namespace

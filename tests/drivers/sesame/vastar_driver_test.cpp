#include <gtest/gtest.h>

#include <vector>

#include "core/timer.h"
#include "drivers/sesame/sesame_family.h"
#include "drivers/sesame/vastar_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = 0x10;
constexpr uint16_t kPeriod = 200;
constexpr double kToneHz = 1536000.0 / (16.0 * kPeriod);

// DI / LD SP,47F0h / loop: LD A,(4000h) / CP 10h / JR NZ,loop / [the AY tone
// through ports 0/1] / wait: LD A,(4000h) / CP 10h / JR Z,wait / [AY level 0]
// / JR loop
std::vector<uint8_t> TonePoller() {
  Image p(0x2000);
  p.emit({0xF3, 0x31, 0xF0, 0x47, 0x3A, 0x00, 0x40, 0xFE, kToneCode, 0x20, 0xF9});
  p.emit(boardtest::Z80WritesOut(boardtest::AyToneWrites(kPeriod), 0x00, 0x01));
  p.emit({0x3A, 0x00, 0x40, 0xFE, kToneCode, 0x28, 0xF9});
  p.emit(boardtest::Z80WritesOut({{8, 0}}, 0x00, 0x01));
  p.emit({0x18, static_cast<uint8_t>(4 - static_cast<int>(p.pc + 2))});
  return p.bytes;
}

struct VastarTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sesame);
    MakeArchive("vastar", {{"sound.bin", {0xF3, 0x18, 0xFE}}});
    Entry("sesame", "vastar", "vastar", {{"code", "sound.bin"}}, {{"psg_mix", 40}});
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  VastarDriver* d() { return driver<VastarDriver>(); }
};

// The code goes to RAM 0x4000; Stop writes the "stop" code; a title that
// sets only the level's older name "psg_mix" keeps its level.
TEST_F(VastarTest, CodeByteStopCodeAndLevel) {
  ASSERT_TRUE(d()->Play(0x1234));
  EXPECT_EQ(d()->GetArea()[VastarDriver::kCommandAddress], 0x34);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetArea()[VastarDriver::kCommandAddress], VastarDriver::kDefaultStopCode);
  EXPECT_EQ(d()->GetPsgMix(), 40);
  EXPECT_DOUBLE_EQ(d()->GetIrqTimer()->period, 1.0 / 242.0);
}

// The row's name for the level, "ssg_mix", is the one read first.
TEST_F(VastarTest, LevelOfTheRowsNameComesFirst) {
  Entry("sesame", "vastar", "vastar", {{"code", "sound.bin"}}, {{"psg_mix", 40}, {"ssg_mix", 99}});
  ASSERT_TRUE(Start());
  EXPECT_EQ(d()->GetPsgMix(), 99);
}

// Ports 0-2 reach the AY; the others hold what the program wrote.
TEST_F(VastarTest, PortsReachTheAyAndLatchTheRest) {
  VastarDriver::PortWrite(0x40, 0x55);
  EXPECT_EQ(VastarDriver::PortRead(0x40), 0x55);
  EXPECT_EQ(VastarDriver::PortRead(0x41), 0x00);
  VastarDriver::PortWrite(0x00, 0x01);  // register 1: coarse tone A
  VastarDriver::PortWrite(0x01, 0x0A);
  EXPECT_EQ(VastarDriver::PortRead(0x02), 0x0A);
}

// The board as the player reaches it: the program polls RAM 0x4000 and
// keys the tone for the code chosen from the catalogue.
TEST(VastarCatalogue, PolledCodeKeysTheTone) {
  boardtest::ExpectCatalogueTone({.family = "sesame", .type = "vastar", .archive = "vastar",
                                  .members = {{"sound.bin", TonePoller()}},
                                  .roms = {{"code", "sound.bin"}}, .code = kToneCode},
                                 {.hz = kToneHz});
}

}  // namespace

#include <gtest/gtest.h>

#include <vector>

#include "core/timer.h"
#include "drivers/sesame/sesame_family.h"
#include "drivers/sesame/vastar_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

struct VastarTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sesame);
    ASSERT_TRUE(StartTitle("sesame", "vastar", "vastar", {{"sound.bin", {0xF3, 0x18, 0xFE}}}, {{"code", "sound.bin"}},
                           {{"psg_mix", 40}}));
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

}  // namespace

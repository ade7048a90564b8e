#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/sanritsu/jantotsu_driver.h"
#include "drivers/sanritsu/sanritsu_family.h"
#include "sound/chips/msm5205.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sanritsu/jantotsu_fixture.h"

namespace {

using boardtest::Image;

using jantotsufix::GameProgram;
using jantotsufix::kLongSample;
using jantotsufix::kNmis;
using jantotsufix::kStops;
using jantotsufix::kTuneCopy;
using jantotsufix::LoudAdpcm;

struct JantotsuTest : boardtest::BoardTest {
  std::vector<uint8_t> program = GameProgram();

  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sanritsu);
    ASSERT_TRUE(StartTitle("sanritsu", "jantotsu", "jantotsu", {{"game.bin", program}, {"voice.bin", LoudAdpcm()}},
                           {{"code", "game.bin"}, {"adpcm", "voice.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  JantotsuDriver* d() { return driver<JantotsuDriver>(); }
  uint8_t Ram(uint16_t address) { return d()->GetRam()[address - 0xC000]; }
  bool Sounding() { return d()->GetAdpcm()->IsPlaying(0); }
};

// Open writes the jump, the command loop and the one byte into the loaded
// program and leaves the rest; ports 0 and 1 read 00h and 80h.
TEST_F(JantotsuTest, OpenWritesTheCommandLoop) {
  const uint8_t* code = d()->GetProgram();
  EXPECT_TRUE(std::equal(code + 0x0216, code + 0x0219, std::vector<uint8_t>{0xC3, 0x3C, 0x03}.begin()));
  const std::vector<uint8_t> head = {0xAF, 0x22, 0x20, 0xC0, 0x22, 0x21, 0xC0};
  const std::vector<uint8_t> tail = {0xCD, 0x16, 0x91, 0x18, 0xCE};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), code + 0x042E));
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), code + 0x0473));
  EXPECT_EQ(code[0x43FF], 0x90);
  EXPECT_EQ(code[0x0219], program[0x0219]);
  EXPECT_EQ(code[0x042D], program[0x042D]);
  EXPECT_EQ(code[0x0478], program[0x0478]);
  EXPECT_EQ(code[0x43FE], program[0x43FE]);
  EXPECT_EQ(JantotsuDriver::PortRead(0x00), 0x00);
  EXPECT_EQ(JantotsuDriver::PortRead(0x01), 0x80);
  JantotsuDriver::PortWrite(0x00, 0x9F);  // to the chip, not kept
  EXPECT_EQ(JantotsuDriver::PortRead(0x00), 0x00);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "Jantotsu");
}

// Port 0x03 starts the sample whose start is port 0x02's page, once per
// write; a page no sample starts at plays nothing. The long sample lasts
// its 3056 bytes.
TEST_F(JantotsuTest, TriggerPortPlaysTheTableSample) {
  struct Case {
    uint8_t page;
    bool plays;
  };
  for (const Case& c : {Case{0x01, false}, Case{0x00, true}, Case{0x88, true}, Case{0xDC, true}, Case{0xFF, false},
                        Case{0x44, false}}) {
    SCOPED_TRACE(int(c.page));
    d()->GetAdpcm()->Stop();
    JantotsuDriver::PortWrite(0x02, c.page);
    JantotsuDriver::PortWrite(0x03, 0);
    EXPECT_EQ(Sounding(), c.plays);
    EXPECT_EQ(JantotsuDriver::PortRead(0x02), c.page);
  }
  EXPECT_EQ(JantotsuDriver::FindSample(0x4300)->length, 3056);
  d()->GetAdpcm()->Stop();
  JantotsuDriver::PortWrite(0x02, kLongSample);
  JantotsuDriver::PortWrite(0x03, 0);
  Render(0.95);
  EXPECT_TRUE(Sounding());
  Render(0.15);
  EXPECT_FALSE(Sounding());
  JantotsuDriver::PortWrite(0x03, 0);  // the same page again
  EXPECT_TRUE(Sounding());
}

// Codes through the command loop: Play leaves the code and the pending
// flag; effects reach the sample ports, tunes the tune routine, and Stop
// silences the voice at once and leaves 0xFF for the stop routine.
TEST_F(JantotsuTest, CodesRunThroughTheCommandLoop) {
  Render(0.05);
  ASSERT_TRUE(d()->Play(kLongSample));
  EXPECT_EQ(Ram(JantotsuDriver::kCodeAddress), kLongSample);
  EXPECT_EQ(Ram(JantotsuDriver::kPendingAddress), 1);
  Render(0.05);
  EXPECT_EQ(Ram(JantotsuDriver::kPendingAddress), 0);
  EXPECT_EQ(JantotsuDriver::PortRead(0x02), kLongSample);
  EXPECT_TRUE(Sounding());
  ASSERT_TRUE(d()->Play(0x95));
  Render(0.05);
  EXPECT_EQ(Ram(kTuneCopy), 0x05);
  EXPECT_EQ(Ram(0xC350), 2);
  ASSERT_TRUE(d()->Stop());
  EXPECT_FALSE(Sounding());
  EXPECT_EQ(Ram(JantotsuDriver::kCodeAddress), JantotsuDriver::kStopCode);
  Render(0.05);
  EXPECT_EQ(Ram(kStops), 1);
  EXPECT_EQ(Ram(JantotsuDriver::kPendingAddress), 0);
  EXPECT_FALSE(Sounding());
}

// The 60 Hz timer pulses the NMI.
TEST_F(JantotsuTest, NmiTimerRunsAtSixtyHertz) {
  Render(1.0);
  EXPECT_NEAR(Ram(kNmis), 60, 2);
}

}  // namespace

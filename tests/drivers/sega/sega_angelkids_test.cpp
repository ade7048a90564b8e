#include <gtest/gtest.h>

#include <string>

#include "drivers/sega/sega_angelkids_driver.h"
#include "drivers/sega/sega_family.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/angelkids_fixture.h"

namespace {

using boardtest::Image;

using angelkidstest::PollingProgram;
using angelkidstest::kToneCode;

struct AngelKidsTest : boardtest::BoardTest {
  void Open(const std::string& subtype) {
    SetUpBoard(&ssRegisterFamily_sega);
    ASSERT_TRUE(StartTitle("sega", subtype, "angelkds", {{"sound.bin", {0xF3, 0x18, 0xFE}}}, {{"code", "sound.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  AngelKidsDriver* d() { return driver<AngelKidsDriver>(); }
  std::vector<int> Command() {
    std::vector<int> bytes;
    for (uint16_t p = 0x80; p <= 0x83; ++p) bytes.push_back(AngelKidsDriver::PortRead(p));
    return bytes;
  }
};

// The command bytes of each game's layout, as the program reads them; Stop
// sends each game's stop code. Both spellings of Space Position find it.
TEST_F(AngelKidsTest, CommandBytesByGame) {
  struct Case {
    const char* subtype;
    int code;
    std::vector<int> bytes;
    const char* title;
  };
  for (const Case& c : {Case{"angelkds", 0x2F, {0x0F, 0x02, 0x00, 0x01}, "ANGEL KIDS"},
                        Case{"angelkds", 0x1234, {0x04, 0x03, 0x02, 0x01}, "ANGEL KIDS"},
                        Case{"spcpostn", 0x1234, {0x34, 0x43, 0x02, 0x01}, "SPACE POSITION"},
                        Case{"spcpstn", 0xF0A5, {0xA5, 0x5A, 0x00, 0x01}, "SPACE POSITION"}}) {
    SCOPED_TRACE(std::string(c.subtype) + " " + std::to_string(c.code));
    Open(c.subtype);
    ASSERT_TRUE(d()->Play(c.code));
    EXPECT_EQ(Command(), c.bytes);
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.title);
    ASSERT_TRUE(d()->Stop());
    EXPECT_EQ(Command()[0], d()->GetVariant() == AngelKidsDriver::kSpacePosition ? 0x00 : 0x0F);
    TearDown();
  }
}

// Space Position's handshake, step by step: a zero write does not advance
// it; after a non-zero write the second timer-B interrupt drops byte 3.
// Angel Kids keeps byte 3 at 1.
TEST_F(AngelKidsTest, SpacePositionHandshake) {
  struct Step {
    int action;  // 0: write the value to port 83h, 1: timer B, 2: timer A
    uint8_t value;
    int state;
    int byte3;
  };
  constexpr int kWrite = 0, kTimerB = 1, kTimerA = 2;
  Open("spcpostn");
  ASSERT_TRUE(d()->Play(0x10));
  EXPECT_EQ(d()->GetHandshake(), 1);
  for (const Step& s : {Step{kWrite, 0, 1, 1}, Step{kTimerB, 0, 1, 1}, Step{kWrite, 0x80, 2, 1},
                        Step{kTimerA, 0, 2, 1}, Step{kTimerB, 0, 3, 1}, Step{kWrite, 0x80, 3, 1},
                        Step{kTimerB, 0, 0, 0}, Step{kTimerB, 0, 0, 0}}) {
    if (s.action == kWrite) AngelKidsDriver::PortWrite(0x83, s.value);
    else d()->OnTimer(s.action == kTimerB ? kBoardFmTimerB : kBoardFmTimerA);
    EXPECT_EQ(d()->GetHandshake(), s.state);
    EXPECT_EQ(AngelKidsDriver::PortRead(0x83), s.byte3);
  }
  EXPECT_EQ(d()->GetReply()[3], 0x80);
  TearDown();
  Open("angelkds");
  ASSERT_TRUE(d()->Play(0x10));
  AngelKidsDriver::PortWrite(0x83, 0x80);
  for (int i = 0; i < 3; ++i) d()->OnTimer(kBoardFmTimerB);
  EXPECT_EQ(AngelKidsDriver::PortRead(0x83), 1);
}

// A timer interrupt holds line 0 through the acknowledge until YM2203 #1
// releases it.
TEST_F(AngelKidsTest, TimerInterruptHoldsUntilReleased) {
  Open("angelkds");
  d()->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(AngelKidsDriver::Acknowledge(0), 0xFF);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // Ports 40h/41h are the second chip, the rest keep what was written.
  AngelKidsDriver::PortWrite(0x22, 0x5A);
  EXPECT_EQ(AngelKidsDriver::PortRead(0x22), 0x5A);
  EXPECT_TRUE(InMixer(d()->GetOpn(0)));
  EXPECT_TRUE(InMixer(d()->GetOpn(1)));
}

}  // namespace

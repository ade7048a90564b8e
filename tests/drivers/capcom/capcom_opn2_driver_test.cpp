#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/capcom/capcom_family.h"
#include "drivers/capcom/capcom_opn2_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using capcomtest::OpnToneHz;
using capcomtest::OpnToneWrites;

// Commando's sound program in miniature: it polls the latch at 0x6000; code
// 0x10 keys the tone on YM2203 #1 (0x8000/0x8001), the stop code 0x2D keys
// it off; each clears the latch. The 240 Hz interrupt counts at 0x7000.
std::vector<uint8_t> CommandoProgram() {
  Image p(0x8000);
  // DI / LD SP,7FF0h / IM 1 / EI
  p.emit({0xF3, 0x31, 0xF0, 0x7F, 0xED, 0x56, 0xFB});
  // 0007 poll: LD A,(6000h) / CP 10h / JP Z,0100h / CP 2Dh / JP Z,0200h / JR poll
  p.emit({0x3A, 0x00, 0x60, 0xFE, 0x10, 0xCA, 0x00, 0x01, 0xFE, 0x2D, 0xCA, 0x00, 0x02, 0x18, 0xEE});
  // 0038: LD HL,7000h / INC (HL) / EI / RETI
  p.at(0x0038).emit({0x21, 0x00, 0x70, 0x34, 0xFB, 0xED, 0x4D});
  const std::vector<uint8_t> done = {0xAF, 0x32, 0x00, 0x60, 0xC3, 0x07, 0x00};
  p.at(0x0100).emit(boardtest::Z80WritesStore(OpnToneWrites(), 0x8000, 0x8001)).emit(done);
  p.at(0x0200).emit(boardtest::Z80WritesStore({{0x28, 0x00}}, 0x8000, 0x8001)).emit(done);
  return p.bytes;
}

struct CapcomOpn2Test : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_capcom);
    MakeArchive("commfix", {{"sound.bin", CommandoProgram()}});
  }
  bool StartAs(const char* type, const std::vector<std::pair<std::string, int>>& options = {}) {
    Entry("capcom", type, "commfix", {{"code", "sound.bin", 0x100}}, options);  // offset ignored
    return Start();
  }
  CapcomDriver* d() { return driver<CapcomDriver>(); }
};

TEST_F(CapcomOpn2Test, PlayAndStopPutTheCodeInTheLatch) {
  struct Case {
    const char* type;
    std::vector<std::pair<std::string, int>> options;
    uint16_t latch;
    int stop;
  };
  const Case cases[] = {
      {"commando", {}, 0x6000, 0x2D},
      {"sidearms", {}, 0xD000, 0x00},
      {"opn2", {}, 0xC800, 0x00},
      {"opn2", {{"stop", 0x80}}, 0xC800, 0x80},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartAs(c.type, c.options)) << c.type;
    ASSERT_NE(d(), nullptr);
    EXPECT_TRUE(d()->Play(0x133));
    EXPECT_EQ(d()->GetImage()[c.latch], 0x33) << c.type;
    EXPECT_TRUE(d()->Stop());
    EXPECT_EQ(d()->GetImage()[c.latch], c.stop) << c.type;
  }
}

TEST_F(CapcomOpn2Test, CodeLoadsAtZeroWhateverItsOffset) {
  ASSERT_TRUE(StartAs("commando"));
  const std::vector<uint8_t> program = CommandoProgram();
  EXPECT_EQ(std::vector<uint8_t>(d()->GetImage(), d()->GetImage() + 16),
            std::vector<uint8_t>(program.begin(), program.begin() + 16));
}

TEST_F(CapcomOpn2Test, WindowReachesTheChipByTheLowByte) {
  ASSERT_TRUE(StartAs("sidearms"));
  CapcomDriver::WindowWrite(0xF102, 0x0B);  // #2's address port
  CapcomDriver::WindowWrite(0xF103, 0x5A);
  EXPECT_EQ(d()->GetOpn(1)->GetRegister(0x0B), 0x5A);
  EXPECT_NE(d()->GetOpn(0)->GetRegister(0x0B), 0x5A);
  EXPECT_EQ(d()->GetImage()[0xF103], 0x5A);  // also stored
  CapcomDriver::WindowWrite(0xF104, 0x77);     // past the chips: memory only
  EXPECT_EQ(CapcomDriver::WindowRead(0xF104), 0x77u);
}

TEST_F(CapcomOpn2Test, TimerInterruptIsClearedWhenTaken) {
  ASSERT_TRUE(StartAs("commando"));
  d()->Update(0.001, 0);
  d()->OnTimer(CapcomDriver::kIrqTimerId);
  d()->Update(0.001, 0);
  EXPECT_EQ(d()->GetLine(0), 0);  // taken once, and released by the acknowledge
  EXPECT_EQ(d()->GetImage()[0x7000], 1);
  d()->Update(0.001, 0);
  EXPECT_EQ(d()->GetImage()[0x7000], 1);
  d()->OnTimer(4);  // a YM2203 timer raises nothing
  EXPECT_EQ(d()->GetLine(0), 0);
}

TEST_F(CapcomOpn2Test, StopSilencesTheTone) {
  ASSERT_TRUE(StartAs("commando"));
  d()->Play(0x10);
  const std::vector<double> on = Render(0.5);
  EXPECT_GT(sigtest::AcRms(std::vector<double>(on.begin() + on.size() / 2, on.end())), 100.0);
  d()->Stop();
  const std::vector<double> off = Render(0.5);
  EXPECT_LT(boardtest::TailPeak(off), 50.0);
}

TEST(CapcomOpn2Factory, AnswersOnlyItsSubtypes) {
  for (const char* type : {"opn2x", "COMMANDO", ""}) {
    ssDriverConfig c;
    c.driver = "capcom";
    c.driverType = type;
    EXPECT_EQ(CapcomDriver::Create(&c), nullptr) << type;
  }
}

}  // namespace

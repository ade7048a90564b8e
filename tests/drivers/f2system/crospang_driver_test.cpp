#include <gtest/gtest.h>

#include "drivers/f2system/crospang_driver.h"
#include "drivers/f2system/f2system_family.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = 0x10;
constexpr double kToneHz = 512.0 * 4000000.0 / 72.0 / 65536.0;

// The sound program polls the command port:
//   0000  DI / LD SP,0C7F0h
//   0004  loop: IN A,(06h) / OR A / JR Z,loop
//         CP 10h / JR NZ,+n / [the YM3812 tone] / JR loop
//         CP 01h / JR NZ,loop / [key off] / JR loop
std::vector<uint8_t> PollingProgram() {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0xC7});
  const size_t loop = 4;
  p.emit({0xDB, 0x06, 0xB7, 0x28, 0xFB});
  // The body then JR loop, placed after a CP/JR NZ pair (4 bytes).
  auto jr_loop = [&](std::vector<uint8_t> body) {
    const size_t end = p.pc + 4 + body.size() + 2;  // after the JR
    body.push_back(0x18);
    body.push_back(static_cast<uint8_t>(static_cast<int>(loop) - static_cast<int>(end)));
    return body;
  };
  p.emit(boardtest::Z80IfA(kToneCode, jr_loop(boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0x00, 0x01))));
  p.emit(boardtest::Z80IfA(0x01, jr_loop(boardtest::Z80WritesOut({{0x83, 0x0F}, {0xB0, 0x12}}, 0x00, 0x01))));
  p.emit({0x18, static_cast<uint8_t>(static_cast<int>(loop) - static_cast<int>(p.pc + 2))});
  return p.bytes;
}

struct CrospangTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_f2system);
    // DI / JR $: the tests play the program's part through the ports. The
    // sample file covers only the first 64 KB.
    MakeArchive("crospang", {{"sound.bin", {0xF3, 0x18, 0xFE}}, {"pcm.bin", std::vector<uint8_t>(0x10000, 0x11)}});
    Entry("f2system", "crospang", "crospang", {{"code", "sound.bin"}, {"pcm", "pcm.bin"}});
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  CrospangDriver* d() { return driver<CrospangDriver>(); }
};

// A command is read once; the program's own write to the port reads back
// once too; Stop leaves 1 for the program.
TEST_F(CrospangTest, CommandPortClearsWhenRead) {
  ASSERT_TRUE(d()->Play(0x2A));
  EXPECT_EQ(crospang_port_read(6), 0x2A);
  EXPECT_EQ(crospang_port_read(6), 0);
  ASSERT_TRUE(d()->Play(0x2B));
  ASSERT_TRUE(d()->Play(0x2C));  // before the read: replaces the first
  EXPECT_EQ(crospang_port_read(0x0306), 0x2C);
  crospang_port_write(6, 0x55);
  EXPECT_EQ(crospang_port_read(6), 0x55);
  EXPECT_EQ(crospang_port_read(6), 0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(crospang_port_read(6), CrospangDriver::kStopCode);
}

// Ports 0/1 reach the YM3812, 2 the MSM6295; other ports hold the last byte.
TEST_F(CrospangTest, PortsReachTheChipsAndLatchTheRest) {
  crospang_port_write(0, 0x20);
  crospang_port_write(1, 0x21);
  EXPECT_EQ(d()->GetOpl()->GetRegister(0x20), 0x21);
  EXPECT_EQ(crospang_port_read(2) & 0xF0, 0xF0);
  crospang_port_write(0x40, 0x5A);
  EXPECT_EQ(crospang_port_read(0x40), 0x5A);
  EXPECT_EQ(crospang_port_read(0x41), 0);
}

// Past the file the sample ROM reads as ADPCM silence, and program memory
// past the code item is clear; the panel's memory view shows the RAM.
TEST_F(CrospangTest, UnreadAreasAndTheMemoryView) {
  EXPECT_EQ(d()->GetPcm()[0xFFFF], 0x11);
  EXPECT_EQ(d()->GetPcm()[0x10000], 0x80);
  EXPECT_EQ(d()->GetPcm()[CrospangDriver::kPcmSize - 1], 0x80);
  EXPECT_EQ(d()->GetCode()[3], 0);
  EXPECT_EQ(d()->GetCode()[CrospangDriver::kCodeSize - 1], 0);
  EXPECT_EQ(d()->GetView()->GetView(), d()->GetRam());
  EXPECT_EQ(d()->GetView()->GetViewSize(), uint32_t{CrospangDriver::kViewSize});
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "CROSS PANG");
}

// The YM3812's timers hold line 0 until the chip releases it; the
// acknowledge leaves an asserted line alone.
TEST_F(CrospangTest, FmTimersHoldTheIrqUntilReleased) {
  d()->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(crospang_irq_ack(0), 0xFF);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d()->OnTimer(kBoardFmTimerB);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
}

// The board as the player reaches it: the program polls the port and keys
// the tone for the code chosen from the catalogue.
TEST(CrospangCatalogue, PolledCodeKeysTheTone) {
  boardtest::ExpectCatalogueTone({.family = "f2system", .type = "crospang", .archive = "crospcat",
                                  .members = {{"sound.bin", PollingProgram()}},
                                  .roms = {{"code", "sound.bin"}}, .code = kToneCode},
                                 {.hz = kToneHz});
}

}  // namespace

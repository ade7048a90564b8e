// Konami Cue Brick: the game's 68000 program loaded from an even and an odd
// item, the driver's boot loop handing the mailbox code to the request
// routine at 0x2D1A, and the YM2151 timer holding level 6 up until the
// program resets the timer flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/konami/cuebrick_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

constexpr uint32_t kRecordedCode = 0x0200;  // RAM A offsets
constexpr uint32_t kRequests = 0x0201;
constexpr uint32_t kInterrupts = 0x0202;  // a word
constexpr size_t kResetsFlag = 0x0FF0;    // program byte: the level-6 handler resets the flag

// The game's program in miniature (128 KB, big-endian words).
std::vector<uint8_t> CueBrickProgram(bool handler_resets_flag) {
  Image p(0x20000);
  p.emit({0x00, 0x04, 0x40, 0x00, 0x00, 0x00, 0x01, 0x00});  // SSP 44000h, PC 100h
  p.at(0x0078).emit({0x00, 0x00, 0x30, 0x00});                // level 6 autovector
  p.at(kResetsFlag).emit({uint8_t(handler_resets_flag ? 1 : 0)});
  // 10000: timer A at count 300h with its interrupt on: MOVE.B #reg,$C0000 /
  // MOVE.B #value,$C0002 for (10h, C0h), (11h, 00h), (14h, 05h); RTS.
  p.at(0x10000);
  for (auto [reg, value] : {std::pair<uint8_t, uint8_t>{0x10, 0xC0}, {0x11, 0x00}, {0x14, 0x05}})
    p.emit({0x13, 0xFC, 0x00, reg, 0x00, 0x0C, 0x00, 0x00, 0x13, 0xFC, 0x00, value, 0x00, 0x0C, 0x00, 0x02});
  p.emit({0x4E, 0x75});
  // 2D1A, the request: MOVE.B D0,$40200 / ADDQ.B #1,$40201 / RTS.
  p.at(0x2D1A).emit({0x13, 0xC0, 0x00, 0x04, 0x02, 0x00, 0x52, 0x39, 0x00, 0x04, 0x02, 0x01, 0x4E, 0x75});
  p.at(0x3412).emit({0x4E, 0x75});  // the sound update: RTS
  // 3000, level 6: ADDQ.W #1,$40202 / TST.B $FF0 / BEQ.S done /
  // MOVE.B #14h,$C0000 / MOVE.B #15h,$C0002 (flag A reset) / done: RTE.
  p.at(0x3000).emit({0x52, 0x79, 0x00, 0x04, 0x02, 0x02, 0x4A, 0x39, 0x00, 0x00, 0x0F, 0xF0, 0x67, 0x10});
  p.emit({0x13, 0xFC, 0x00, 0x14, 0x00, 0x0C, 0x00, 0x00, 0x13, 0xFC, 0x00, 0x15, 0x00, 0x0C, 0x00, 0x02});
  p.emit({0x4E, 0x73});
  return p.bytes;
}

struct CueBrickTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  CueBrickDriver* Open(const std::vector<uint8_t>& program) {
    Restart();
    std::vector<uint8_t> even, odd;
    for (size_t i = 0; i < program.size(); i += 2) {
      even.push_back(program[i]);
      odd.push_back(program[i + 1]);
    }
    return OpenTitle<CueBrickDriver>("konami", "cuebrick", "cuefix", {{"even.bin", even}, {"odd.bin", odd}},
                                     {{"code", "even.bin", 0}, {"code", "odd.bin", 1}});
  }
  static uint16_t Interrupts(const CueBrickDriver* d) {
    return uint16_t(d->GetRamA()[kInterrupts] << 8 | d->GetRamA()[kInterrupts + 1]);
  }
};

TEST_F(CueBrickTest, EvenAndOddItemsFillTheImageInterleaved) {
  const std::vector<uint8_t> program = boardtest::Pattern(0x20000, 0x3D);
  CueBrickDriver* d = Open(program);
  ASSERT_NE(d, nullptr);
  for (size_t a = 0; a < program.size(); ++a) {
    if (a >= CueBrickDriver::kBootLoop && a < CueBrickDriver::kBootLoop + 56) continue;
    ASSERT_EQ(d->GetProgram()[a], program[a]) << a;
  }
  EXPECT_EQ(d->GetProgram()[0x100], 0x4E);  // the boot loop's RESET
  EXPECT_EQ(d->GetProgram()[0x137], 0xD4);  // its BRA.S back
}

// The boot loop takes each posted code once into the request routine; the
// stop code is 254.
TEST_F(CueBrickTest, BootLoopHandsTheMailboxCodeToTheRequestRoutine) {
  CueBrickDriver* d = Open(CueBrickProgram(true));
  ASSERT_NE(d, nullptr);
  // The loop ends each slice when idle, so it passes once a scheduler step:
  // the program's timer A sets the pace once it runs.
  Render(0.2);
  EXPECT_EQ(d->GetRamA()[kRequests], 0);
  ASSERT_TRUE(d->Play(0x112));
  EXPECT_EQ(d->GetRamB()[0x3FF0], 1);
  Render(0.02);
  EXPECT_EQ(d->GetRamA()[kRecordedCode], 0x12);
  EXPECT_EQ(d->GetRamA()[kRequests], 1);
  EXPECT_EQ(d->GetRamB()[0x3FF0], 0);
  EXPECT_EQ(d->GetRamA()[0x1103] & 1, 1);  // BSET #0,$41103
  ASSERT_TRUE(d->Stop());
  Render(0.02);
  EXPECT_EQ(d->GetRamA()[kRecordedCode], 254);
  EXPECT_EQ(d->GetRamA()[kRequests], 2);
  EXPECT_EQ(cpumem_read8(0x0C0000), 0);
}

// Timer A's overflow raises level 6; it stays up, so the handler runs again
// and again, until the program resets the flag. Count 300h is 4.58 ms.
TEST_F(CueBrickTest, LevelSixStaysUpUntilTheFlagIsReset) {
  CueBrickDriver* d = Open(CueBrickProgram(true));
  ASSERT_NE(d, nullptr);
  Render(0.2);
  const int before = Interrupts(d);
  Render(0.1);
  const int taken = Interrupts(d) - before;
  EXPECT_GE(taken, 18);
  EXPECT_LE(taken, 26);
  EXPECT_EQ(d->GetCpu().GetLine(CueBrickDriver::kOpmLevel), CPU_LINE_CLEAR);

  d = Open(CueBrickProgram(false));
  ASSERT_NE(d, nullptr);
  Render(0.2);
  EXPECT_GT(Interrupts(d), 1000);
  EXPECT_EQ(d->GetCpu().GetLine(CueBrickDriver::kOpmLevel), CPU_LINE_ASSERT);
}

}  // namespace

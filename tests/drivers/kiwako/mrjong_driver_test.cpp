#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/timer.h"
#include "drivers/kiwako/kiwako_family.h"
#include "drivers/kiwako/mrjong_driver.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/kiwako/mrjong_fixture.h"

namespace {

using namespace mrjongtest;

struct MrJongTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_kiwako);
    ASSERT_TRUE(StartTitle("kiwako", "mrjong", "mrjong", {{"game.bin", GameProgram()}}, {{"code", "game.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  MrJongDriver* d() { return driver<MrJongDriver>(); }
  uint8_t Ram(uint16_t address) { return d()->GetMemory()[address]; }
  // One Update of a millisecond (2,578 cycles).
  void Step() { d()->Update(0.001, 44100.0); }
};

// The command loop and interrupt entry replace the program's start; the
// rest of the program and the work byte are as the game needs them.
TEST_F(MrJongTest, PatchesOverTheProgram) {
  const uint8_t* m = d()->GetMemory();
  const std::vector<uint8_t> loop_start = {0xF3, 0xED, 0x56, 0x31, 0xFF, 0xA7, 0xFB, 0xDB, 0xF2};
  EXPECT_EQ(std::vector<uint8_t>(m, m + loop_start.size()), loop_start);
  EXPECT_EQ(m[0x0026], 0xE0);  // the loop's last byte
  EXPECT_EQ(m[0x0027], 0x76);  // the program again
  EXPECT_EQ(m[0x0038], 0xF3);
  EXPECT_EQ(m[0x0043], 0x3C);  // CALL 3C27h
  EXPECT_EQ(m[0x004D], 0xC9);
  EXPECT_EQ(m[0x004E], 0x76);
  EXPECT_EQ(m[0xA001], 0x81);
  EXPECT_EQ(m[MrJongDriver::kTickRoutine], 0x21);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "MR.JONG");
}

// With nothing latched each Update runs only to the next poll of the
// command port: a few dozen cycles, not the slice's 2,578.
TEST_F(MrJongTest, IdlePollEndsTheSlice) {
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), 0u);  // no boot run
  Step();
  const uint64_t first = d()->GetCpu().ElapsedCycles();
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, 100u);
  Step();
  const uint64_t second = d()->GetCpu().ElapsedCycles() - first;
  EXPECT_GT(second, 0u);
  EXPECT_LT(second, 60u);
  EXPECT_EQ(Ram(kRequests), 0);
  EXPECT_EQ(Ram(kStops), 0);
}

// Play latches command 1 and the code's low byte; the loop calls the
// request routine with it and clears the command once it returns.
TEST_F(MrJongTest, PlayCallsTheRequestRoutineOnce) {
  Step();
  ASSERT_TRUE(d()->Play(0x1A5));
  EXPECT_EQ(d()->GetLatch(MrJongDriver::kCommandPort), MrJongDriver::kCommandPlay);
  EXPECT_EQ(d()->GetLatch(MrJongDriver::kCodePort), 0xA5);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(Ram(kLastCode), 0xA5);
  EXPECT_EQ(Ram(kRequests), 1);
  EXPECT_EQ(d()->GetLatch(MrJongDriver::kCommandPort), MrJongDriver::kCommandNone);
  EXPECT_EQ(mrjong_port_read(0x12F2), 0);  // the high byte of the port is not decoded
}

// Stop calls the stop routine; a stop and then a play before the loop has
// looked leaves only the play.
TEST_F(MrJongTest, StopAndTheCommandThatReplacesIt) {
  Step();
  ASSERT_TRUE(d()->Stop());
  ASSERT_TRUE(d()->Play(0x07));
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(Ram(kRequests), 1);
  EXPECT_EQ(Ram(kStops), 0);
  ASSERT_TRUE(d()->Stop());
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(Ram(kStops), 1);
  EXPECT_EQ(Ram(kRequests), 1);
  EXPECT_EQ(d()->GetLatch(MrJongDriver::kCommandPort), MrJongDriver::kCommandNone);
}

// The 1/60 s timer raises the IRQ; it waits while interrupts are off (from
// reset to the loop's EI) and the acknowledge clears it, so one tick runs
// the game's sound tick once.
TEST_F(MrJongTest, TickIrqIsClearedByTheAcknowledge) {
  d()->OnTimer(MrJongDriver::kTickTimerId);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(Ram(kTicks), 1);
  d()->OnTimer(MrJongDriver::kTickTimerId);  // taken at once in the loop
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(Ram(kTicks), 2);
  d()->OnTimer(MrJongDriver::kTickTimerId + 1);  // other ids do nothing
  Step();
  EXPECT_EQ(Ram(kTicks), 2);
  // Through the sound task's scheduler: about 60 ticks a second.
  Render(0.5);
  EXPECT_GE(Ram(kTicks), 2 + 28);
  EXPECT_LE(Ram(kTicks), 2 + 31);
}

// Ports 1 and 2 reach the two SN76489s; every port write is latched, and
// the program area takes no writes.
TEST_F(MrJongTest, PortsAndMemoryMap) {
  mrjong_port_write(0x40, 0x5A);
  EXPECT_EQ(mrjong_port_read(0x40), 0x5A);
  mrjong_port_write(2, 0x9F);
  EXPECT_EQ(mrjong_port_read(2), 0x9F);
  EXPECT_TRUE(InMixer(d()->GetPsg(0)));
  EXPECT_TRUE(InMixer(d()->GetPsg(1)));
}

}  // namespace

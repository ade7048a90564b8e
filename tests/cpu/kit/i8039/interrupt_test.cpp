// The 8039's INT line and its timer/event counter: when the interrupt is
// taken and when it is kept out, the acknowledge callback, a pulse run as a
// board's sound command does it, the prescaler, the timer flag and the timer
// interrupt.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/i8039/harness.h"

namespace {

using i8039_test::Machine;

// Main loop at 0x010 counting in R7; the INT routine at 0x003 counts in R6
// and returns with RETR.
void load_counting(Machine& m) {
  m.load(0x000, {0x04, 0x10});        // JMP 010h
  m.load(0x003, {0x1E, 0x93});        // INC R6 ; RETR
  m.load(0x010, {0x1F, 0x04, 0x10});  // INC R7 ; JMP 010h
}

int g_acks;
int count_ack(int) {
  ++g_acks;
  return 0x38;  // a vector the 8039 has no use for
}

TEST(I8039Interrupts, IntWaitsForEnI) {
  Machine m(0, &count_ack);
  load_counting(m);
  g_acks = 0;
  m.line(CPU_LINE_ASSERT);
  m.run(100);
  EXPECT_EQ(m.reg(I8039_R0 + 6), 0);
  EXPECT_EQ(g_acks, 0);
  m.load(0x010, {0x05, 0x04, 0x10});  // EN I ; JMP 010h
  m.set(I8039_PC, 0x010);
  m.step();  // EN I
  m.step();  // taken before the JMP: INC R6
  EXPECT_EQ(m.reg(I8039_R0 + 6), 1);
  EXPECT_EQ(m.reg(I8039_PC), 0x004);
  EXPECT_EQ(m.reg(I8039_SP), 1);
  EXPECT_EQ(m.ram(8), 0x11);  // return to the JMP
  EXPECT_EQ(g_acks, 1);
}

TEST(I8039Interrupts, HeldIntIsNotTakenAgainBeforeRetr) {
  Machine m(0, &count_ack);
  m.load(0x000, {0x05, 0x04, 0x01});  // EN I ; loop: JMP 001h
  m.load(0x003, {0x1E, 0x00, 0x00, 0x00, 0x93});  // INC R6 ; NOP x3 ; RETR
  g_acks = 0;
  m.step();
  m.line(CPU_LINE_ASSERT);
  m.step();  // entry and INC R6
  for (int i = 0; i < 3; ++i) m.step();  // the NOPs: no second entry
  EXPECT_EQ(m.reg(I8039_SP), 1);
  EXPECT_EQ(g_acks, 1);
  m.step();  // RETR: the line is still low, so the routine is entered again
  m.step();
  EXPECT_EQ(m.reg(I8039_R0 + 6), 2);
  EXPECT_EQ(m.reg(I8039_SP), 1);
  EXPECT_EQ(g_acks, 2);
}

TEST(I8039Interrupts, RetDoesNotEndTheRoutine) {
  Machine m;
  m.load(0x000, {0x05, 0x00, 0x00, 0x00});  // EN I ; NOPs
  m.load(0x003, {0x14, 0x40, 0x93});        // CALL 040h ; RETR
  m.load(0x040, {0x83});                    // RET
  m.step();
  m.line(CPU_LINE_ASSERT);
  m.step();  // entry and the CALL
  m.step();  // RET
  EXPECT_EQ(m.reg(I8039_PC), 0x005);  // still inside: not entered again after RET
  m.step();  // RETR
  EXPECT_EQ(m.reg(I8039_PC), 0x001);
  m.step();  // the line is still low: entered again, then its CALL
  EXPECT_EQ(m.reg(I8039_PC), 0x040);
}

TEST(I8039Interrupts, DisIKeepsTheLineOut) {
  Machine m;
  load_counting(m);
  m.load(0x010, {0x05, 0x15, 0x04, 0x11});  // EN I ; loop: DIS I ; JMP 011h
  m.set(I8039_PC, 0x011);
  m.line(CPU_LINE_ASSERT);
  m.run(50);
  EXPECT_EQ(m.reg(I8039_R0 + 6), 0);
}

// A Z80 port write of the board asserts INT, runs 50 cycles and clears it.
TEST(I8039Interrupts, PulseOfFiftyCyclesEntersAndLeavesTheRoutine) {
  Machine m;
  m.load(0x000, {0x05, 0x04, 0x10});  // EN I ; JMP 010h
  m.load(0x003, {0x04, 0x80});        // JMP 080h
  m.load(0x080, {0x09, 0x90, 0xE8, 0x83, 0x93});  // IN A,P1 ; MOVX @R0,A ; DJNZ R0,083h ; RETR
  m.load(0x010, {0x1F, 0x04, 0x10});  // INC R7 ; JMP 010h
  m.io.input[0x101] = 0x77;
  m.set(I8039_R0, 0x21);
  m.run(20);
  const int64_t before = m.reg(I8039_R0 + 7);

  m.line(CPU_LINE_ASSERT);
  m.run(50);
  m.line(CPU_LINE_CLEAR);

  EXPECT_EQ(m.reg(I8039_SP), 0);             // the routine has returned
  EXPECT_GT(m.reg(I8039_R0 + 7), before);    // and the main loop runs again
  EXPECT_EQ(m.reg(I8039_R0), 0x20);
  int writes = 0;
  for (const auto& a : m.io.log) writes += a.write && a.port == 0x21 && a.value == 0x77;
  EXPECT_EQ(writes, 1);  // entered once
  m.run(100);
  EXPECT_EQ(m.reg(I8039_R0), 0x20);
}

TEST(I8039Timer, CountsEveryThirtyTwoMachineCyclesAndSetsTheFlag) {
  Machine m;
  m.load(0x000, {0x23, 0xFE, 0x62, 0x55});  // MOV A,#FEh ; MOV T,A ; STRT T
  m.load(0x004, {0x04, 0x04});              // JMP 004h (two cycles)
  m.run(4);  // up to STRT T
  EXPECT_EQ(m.context().timer.count, 0xFE);
  m.run(32);
  EXPECT_EQ(m.context().timer.count, 0xFF);
  EXPECT_EQ(m.context().timer.overflow, 0);
  m.run(32);
  EXPECT_EQ(m.context().timer.count, 0x00);
  EXPECT_EQ(m.context().timer.overflow, 1);

  // JTF jumps once and clears the flag.
  m.load(0x004, {0x16, 0x20, 0x16, 0x20});  // JTF 020h ; JTF 020h
  m.load(0x020, {0x16, 0x30});
  m.set(I8039_PC, 0x004);
  m.step();
  EXPECT_EQ(m.reg(I8039_PC), 0x020);
  m.step();
  EXPECT_EQ(m.reg(I8039_PC), 0x022);
}

TEST(I8039Timer, StopHoldsTheCount) {
  Machine m;
  m.load(0x000, {0x55, 0x04, 0x01});  // STRT T ; JMP 001h
  m.run(1 + 32 * 3);
  EXPECT_EQ(m.context().timer.count, 3);
  m.load(0x001, {0x65, 0x42, 0x04, 0x03});  // STOP TCNT ; MOV A,T ; loop
  m.set(I8039_PC, 0x001);
  m.run(200);
  EXPECT_EQ(m.reg(I8039_A), 3);
}

TEST(I8039Timer, OverflowInterruptGoesToSevenAfterEnTcnti) {
  Machine m;
  m.load(0x000, {0x25, 0x23, 0xFF, 0x62, 0x55, 0x04, 0x05});  // EN TCNTI ; MOV A,#FFh ; MOV T,A ; STRT T ; JMP 005h
  m.load(0x007, {0x1E, 0x93});                                // INC R6 ; RETR
  int cycles = 0;
  while (m.reg(I8039_R0 + 6) == 0 && cycles < 200) cycles += m.step();
  EXPECT_EQ(m.reg(I8039_R0 + 6), 1);
  EXPECT_LE(cycles, 6 + 32 + 2 + 2 + 1);
  EXPECT_EQ(m.context().timer.overflow, 1);  // the flag is set as well
  m.run(255 * 32);  // the count runs from 0 again: 256 counts to the next overflow
  EXPECT_EQ(m.reg(I8039_R0 + 6), 1);
  m.run(64);
  EXPECT_EQ(m.reg(I8039_R0 + 6), 2);
}

// INT at 0x003 jumps to a loop at 0x040; the timer's routine at 0x007 counts
// in R6. The timer overflows 32 cycles after STRT T, inside the INT routine.
void load_both(Machine& m) {
  m.load(0x000, {0x04, 0x10});  // JMP 010h
  m.load(0x010, {0x05, 0x25, 0x23, 0xFF, 0x62, 0x55, 0x04, 0x16});  // EN I ; EN TCNTI ; MOV A,#FFh ; MOV T,A ; STRT T ; JMP 016h
  m.load(0x003, {0x04, 0x40});  // JMP 040h
  m.load(0x040, {0x04, 0x40});  // JMP 040h
  m.load(0x007, {0x1E, 0x93});  // INC R6 ; RETR
  m.run(8);
  m.line(CPU_LINE_ASSERT);
  m.step();
  ASSERT_EQ(m.reg(I8039_PC), 0x040);
  m.run(40);
  ASSERT_EQ(m.context().timer.request, 1);  // waiting for RETR
  ASSERT_EQ(m.reg(I8039_R0 + 6), 0);
}

TEST(I8039Timer, ExternalInterruptGoesBeforeAWaitingTimerRequest) {
  Machine m;
  load_both(m);
  m.load(0x042, {0x93});  // RETR
  m.set(I8039_PC, 0x042);
  m.step();  // RETR with INT still low: INT is entered again, not the timer
  m.step();
  EXPECT_EQ(m.reg(I8039_PC), 0x040);
  m.line(CPU_LINE_CLEAR);
  m.set(I8039_PC, 0x042);
  m.step();  // RETR
  m.step();  // now the timer: INC R6
  EXPECT_EQ(m.reg(I8039_R0 + 6), 1);
  EXPECT_EQ(m.context().timer.request, 0);
}

TEST(I8039Timer, DisTcntiDropsAWaitingRequest) {
  Machine m;
  load_both(m);
  m.line(CPU_LINE_CLEAR);
  m.load(0x042, {0x35, 0x25, 0x93});  // DIS TCNTI ; EN TCNTI ; RETR
  m.set(I8039_PC, 0x042);
  m.run(3);
  m.run(20);
  EXPECT_EQ(m.reg(I8039_R0 + 6), 0);
  EXPECT_EQ(m.reg(I8039_PC), 0x016);
}

TEST(I8039Timer, EventCounterStepsOnFallingEdgesOfT1) {
  Machine m;
  m.load(0x000, {0x45, 0x04, 0x01});  // STRT CNT ; JMP 001h
  m.io.input[0x111] = 1;
  m.step();
  const uint8_t levels[] = {1, 0, 0, 1, 0, 1, 1, 0};  // three falling edges
  for (uint8_t level : levels) {
    m.io.input[0x111] = level;
    m.step();
  }
  EXPECT_EQ(m.context().timer.count, 3);
}

}  // namespace

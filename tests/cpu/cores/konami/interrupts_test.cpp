// Input lines, interrupt entries and the execute loop's cycle accounting.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/cores/konami/konami_board.h"

namespace {

using namespace konami_test;

constexpr uint16_t kFirqHandler = 0x3000, kIrqHandler = 0x3100, kNmiHandler = 0x3200;
constexpr uint16_t kStack = 0x8000;

// A board whose vectors lead to NOP-filled handlers, S at 0x8000 (not yet
// loaded by the program) and the code area full of NOPs.
struct irq_board : board {
  explicit irq_board(cpu_irq_callback ack = &record_ack) : board(0, ack) {
    poke16(0xFFF6, kFirqHandler);
    poke16(0xFFF8, kIrqHandler);
    poke16(0xFFFC, kNmiHandler);
    for (uint16_t a = kCode; a < kCode + 0x100; ++a) ram[a] = 0xAE;
    for (uint16_t a = kFirqHandler; a < kNmiHandler + 0x100; ++a) ram[a] = 0xAE;
    set_reg(KONAMI_S, kStack);
  }
};

TEST(KonamiInterrupts, FirqKeptAcrossResetIsTakenWhenAndccOpensIt) {
  irq_board b;
  set_line(KONAMI_FIRQ_LINE, CPU_LINE_ASSERT);  // F is set after reset: recorded
  reset();
  EXPECT_EQ(cpu_input_state(konami_info, KONAMI_FIRQ_LINE), CPU_LINE_ASSERT);
  set_reg(KONAMI_S, kStack);
  b.code({0x3C, 0xBF});  // ANDCC #0xBF clears F
  EXPECT_EQ(step(), 3 + 10);
  EXPECT_EQ(reg(KONAMI_PC), kFirqHandler);
  EXPECT_EQ(reg(KONAMI_S), kStack - 3);
  EXPECT_EQ(b[kStack - 3], 0x10);  // CC as it was, E clear
  EXPECT_EQ(b.peek16(kStack - 2), kCode + 2);
  EXPECT_EQ(reg(KONAMI_CC), 0x50);
  EXPECT_EQ(acknowledged, std::vector<int>{KONAMI_FIRQ_LINE});
}

TEST(KonamiInterrupts, NmiWaitsForTheProgramToLoadS) {
  irq_board b;
  set_line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  EXPECT_EQ(cpu_get_int(konami_info, CPU_INFO_NMI_STATE), CPU_LINE_ASSERT);
  EXPECT_EQ(reg(KONAMI_PC), kCode);  // recorded only

  b.code({0x48, 0x80, 0x00});  // LDS #0x8000
  step();
  set_line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);  // no change: nothing
  EXPECT_EQ(reg(KONAMI_PC), kCode + 3);
  set_line(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
  set_line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(KONAMI_PC), kNmiHandler);
  EXPECT_EQ(reg(KONAMI_S), kStack - 12);
  EXPECT_EQ(reg(KONAMI_CC) & 0xD0, 0xD0);  // E, F, I
  EXPECT_TRUE(acknowledged.empty());       // the NMI acknowledges nothing
  EXPECT_EQ(b.peek16(kStack - 2), kCode + 3);
  EXPECT_EQ(run(1), 19 + 2);  // the entry is charged to the next call
}

TEST(KonamiInterrupts, MaskedIrqIsTakenByAndccWithinTheCall) {
  irq_board b;
  set_line(KONAMI_IRQ_LINE, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(KONAMI_PC), kCode);
  b.code({0x3C, 0xEF});  // ANDCC #0xEF clears I
  EXPECT_EQ(step(), 3 + 19);
  EXPECT_EQ(reg(KONAMI_PC), kIrqHandler);
  EXPECT_EQ(reg(KONAMI_S), kStack - 12);
  // From S upward: CC, A, B, DP, X, Y, U, PC.
  EXPECT_EQ(b[kStack - 12], 0xC0);  // E set, F kept
  EXPECT_EQ(b.peek16(kStack - 2), kCode + 2);
  EXPECT_EQ(reg(KONAMI_CC), 0xD0);
  EXPECT_EQ(acknowledged, std::vector<int>{KONAMI_IRQ_LINE});
}

TEST(KonamiInterrupts, IrqBetweenCallsIsChargedToTheNextBudget) {
  irq_board b;
  set_reg(KONAMI_CC, 0x00);
  set_line(KONAMI_IRQ_LINE, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(KONAMI_PC), kIrqHandler);  // taken at once
  // 100 - 19 leaves 81 cycles: 41 NOPs of 2, one cycle over.
  EXPECT_EQ(run(100), 101);
  EXPECT_EQ(reg(KONAMI_PC), kIrqHandler + 41);
}

TEST(KonamiInterrupts, FirqGoesBeforeIrqAndIrqFollowsRti) {
  irq_board b;
  set_line(KONAMI_IRQ_LINE, CPU_LINE_ASSERT);
  set_line(KONAMI_FIRQ_LINE, CPU_LINE_ASSERT);
  set_reg(KONAMI_CC, 0x00);  // runs the check: FIRQ only
  EXPECT_EQ(reg(KONAMI_PC), kFirqHandler);
  EXPECT_EQ(reg(KONAMI_CC) & 0x50, 0x50);
  EXPECT_EQ(acknowledged, std::vector<int>{KONAMI_FIRQ_LINE});

  set_line(KONAMI_FIRQ_LINE, CPU_LINE_CLEAR);
  b.load(kFirqHandler, {0x9F});  // RTI: CC with I clear comes back, the IRQ follows
  EXPECT_EQ(step(), 10 + 6 + 19);
  EXPECT_EQ(reg(KONAMI_PC), kIrqHandler);
  EXPECT_EQ(b.peek16(kStack - 2), kCode);  // the IRQ returns to the interrupted code
  EXPECT_EQ(acknowledged, (std::vector<int>{KONAMI_FIRQ_LINE, KONAMI_IRQ_LINE}));
}

TEST(KonamiInterrupts, PullsOfCcAndRtiRunTheCheck) {
  struct row {
    const char* name;
    uint8_t op;
  };
  for (const row& r : {row{"PULS CC", 0x0E}, row{"RTI", 0x9F}}) {
    SCOPED_TRACE(r.name);
    irq_board b;
    set_line(KONAMI_IRQ_LINE, CPU_LINE_ASSERT);
    // A stacked CC with I clear and E clear, then a return address.
    set_reg(KONAMI_S, kStack - 3);
    b[kStack - 3] = 0x00;
    b.poke16(kStack - 2, 0x2000);
    if (r.op == 0x0E) b.code({0x0E, 0x01});
    else b.code({0x9F});
    step();
    EXPECT_EQ(reg(KONAMI_PC), kIrqHandler);
    EXPECT_EQ(acknowledged, std::vector<int>{KONAMI_IRQ_LINE});
  }
}

TEST(KonamiInterrupts, RtiOfAnEntireStatePullsEverything) {
  irq_board b;
  set_reg(KONAMI_CC, 0x00);
  set_d(0x1234);
  set_reg(KONAMI_X, 0x5678);
  set_reg(KONAMI_U, 0x9ABC);
  set_line(KONAMI_IRQ_LINE, CPU_LINE_ASSERT);
  set_line(KONAMI_IRQ_LINE, CPU_LINE_CLEAR);
  set_d(0);
  set_reg(KONAMI_X, 0);
  set_reg(KONAMI_U, 0);
  b.load(kIrqHandler, {0x9F});
  EXPECT_EQ(run(1), 19 + 6 + 9);
  EXPECT_EQ(reg(KONAMI_PC), kCode);
  EXPECT_EQ(d(), 0x1234);
  EXPECT_EQ(reg(KONAMI_X), 0x5678);
  EXPECT_EQ(reg(KONAMI_U), 0x9ABC);
  EXPECT_EQ(reg(KONAMI_S), kStack);
}

TEST(KonamiInterrupts, WaitingContextRunsNothingUntilALineIsAsserted) {
  for (const int line : {KONAMI_IRQ_LINE, KONAMI_FIRQ_LINE}) {
    SCOPED_TRACE(line);
    irq_board b;
    konami_context c = context();
    c.wait_state |= KONAMI_WAIT;
    c.pending_cycles = 30;  // dropped by a waiting call
    konami_set_context(&c);
    EXPECT_EQ(run(100), 100);
    EXPECT_EQ(run(100), 100);
    EXPECT_EQ(reg(KONAMI_PC), kCode);
    set_line(line, CPU_LINE_ASSERT);  // masked, but it ends the wait
    EXPECT_EQ(reg(KONAMI_PC), kCode);
    EXPECT_EQ(run(10), 10);  // 5 NOPs
    EXPECT_EQ(reg(KONAMI_PC), kCode + 5);
  }
}

TEST(KonamiInterrupts, StackedWaitTakesTheInterruptWithoutPushing) {
  irq_board b;
  konami_context c = context();
  c.wait_state |= KONAMI_WAIT_STACKED;
  c.cc = 0x00;
  konami_set_context(&c);
  EXPECT_EQ(run(50), 50);
  set_line(KONAMI_IRQ_LINE, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(KONAMI_PC), kIrqHandler);
  EXPECT_EQ(reg(KONAMI_S), kStack);  // nothing pushed again
  EXPECT_EQ(context().wait_state & (KONAMI_WAIT | KONAMI_WAIT_STACKED), 0);
  EXPECT_EQ(run(1), 7 + 2);
}

TEST(KonamiInterrupts, BranchToItselfGivesUpTheSlice) {
  struct row {
    std::vector<uint8_t> code;
    int request, result;
  };
  const row rows[] = {
      {{0x60, 0xFE}, 10, 13},        // BRA $
      {{0x68, 0xFF, 0xFD}, 10, 15},  // LBRA $
      {{0x68, 0xFF, 0xFD}, 1000, 1005},
  };
  for (const row& r : rows) {
    irq_board b;
    uint16_t at = kCode;
    for (uint8_t byte : r.code) b[at++] = byte;
    EXPECT_EQ(run(r.request), r.result);
    EXPECT_EQ(reg(KONAMI_PC), kCode);
  }
  // A short branch backwards that is not onto itself runs the slice out.
  irq_board b;
  b.code({0xAE, 0x60, 0xFD});  // NOP; BRA to the NOP
  EXPECT_EQ(run(50), 50);
}

TEST(KonamiInterrupts, HandlerSettingTheCounterToZeroEndsTheCall) {
  irq_board b;
  cpumem_install_write8(0x5000, 0x5000, [](uint32_t, uint32_t) { cycle_counter() = 0; });
  cpumem_finish_map();
  b.code({0x10, 0x01, 0x3A, 0x07, 0x50, 0x00, 0xAE});  // LDA #1; STA 0x5000; NOP
  // The store's own cycles (2 + 2 of the extended form) come after the handler.
  EXPECT_EQ(run(1000), 1000 + 4);
  EXPECT_EQ(reg(KONAMI_PC), kCode + 6);
}

TEST(KonamiInterrupts, NoAcknowledgeCallbackCallsNothing) {
  irq_board b(nullptr);
  set_reg(KONAMI_CC, 0x00);
  set_line(KONAMI_FIRQ_LINE, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(KONAMI_PC), kFirqHandler);
  set_line(KONAMI_FIRQ_LINE, CPU_LINE_CLEAR);
  set_reg(KONAMI_CC, 0x00);
  set_line(KONAMI_IRQ_LINE, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(KONAMI_PC), kIrqHandler);
}

TEST(KonamiInterrupts, OtherLinesAreIgnored) {
  irq_board b;
  set_reg(KONAMI_CC, 0x00);
  konami_set_irq_line(2, CPU_LINE_ASSERT);
  konami_set_irq_line(-1, CPU_LINE_ASSERT);
  EXPECT_EQ(reg(KONAMI_PC), kCode);
  EXPECT_TRUE(acknowledged.empty());
}

}  // namespace

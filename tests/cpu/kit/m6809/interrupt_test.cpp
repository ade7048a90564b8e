// Interrupt entry of the 6809: masks, stacking, priorities, the NMI edge and
// its arming, CWAI and SYNC, RTI and the acknowledge callback.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/m6809/harness.h"

namespace {

using m6809_test::Machine;

enum : uint8_t { C = 0x01, Z = 0x04, I = 0x10, F = 0x40, E = 0x80 };

constexpr int IRQ = M6809_IRQ_LINE;
constexpr int FIRQ = M6809_FIRQ_LINE;
constexpr int NMI = CPU_INPUT_LINE_NMI;

// Handlers: IRQ 0x2000, FIRQ 0x2100, NMI 0x2200, SWI 0x2300, each a NOP then RTI.
void install_vectors(Machine& m) {
  m.poke16(0xFFF8, 0x2000);
  m.poke16(0xFFF6, 0x2100);
  m.poke16(0xFFFC, 0x2200);
  m.poke16(0xFFFA, 0x2300);
  m.poke16(0xFFF4, 0x2400);
  m.poke16(0xFFF2, 0x2500);
  for (uint16_t h : {0x2000, 0x2100, 0x2200, 0x2300, 0x2400, 0x2500}) m.load(h, {0x12, 0x3B});
  for (int a = 0x1000; a < 0x1100; ++a) m.mem[a] = 0x12;  // NOPs
}

void ready(Machine& m, uint8_t cc) {
  install_vectors(m);
  m.set(M6809_PC, 0x1000);
  m.set(M6809_S, 0x0F00);
  m.set(M6809_CC, cc);
  m.set(M6809_A, 0xAA);
  m.set(M6809_X, 0x1234);
}

TEST(M6809Interrupts, IrqStacksEntireStateAndMasksI) {
  Machine m(&m6809_info);
  ready(m, 0);
  m.line(IRQ, CPU_LINE_ASSERT);  // unmasked: taken at once
  EXPECT_EQ(m.reg(M6809_PC), 0x2000);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00 - 12);
  EXPECT_EQ(m.mem[0x0F00 - 12], E);  // stacked CC with E set
  EXPECT_EQ(m.mem[0x0F00 - 11], 0xAA);
  EXPECT_EQ(m.peek16(0x0F00 - 8), 0x1234);
  EXPECT_EQ(m.peek16(0x0F00 - 2), 0x1000);
  EXPECT_EQ(m.reg(M6809_CC), E | I);
  m.line(IRQ, CPU_LINE_CLEAR);
  m.set(M6809_A, 0);
  m.step();                 // NOP
  EXPECT_EQ(m.step(), 15);  // RTI of an entire state
  EXPECT_EQ(m.reg(M6809_PC), 0x1000);
  EXPECT_EQ(m.reg(M6809_A), 0xAA);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00);
  EXPECT_EQ(m.reg(M6809_CC), E);
}

TEST(M6809Interrupts, FirqStacksPcAndCcOnly) {
  Machine m(&m6809_info);
  ready(m, E | C);
  m.line(FIRQ, CPU_LINE_ASSERT);
  EXPECT_EQ(m.reg(M6809_PC), 0x2100);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00 - 3);
  EXPECT_EQ(m.mem[0x0F00 - 3], C);  // E cleared in the stacked copy
  EXPECT_EQ(m.peek16(0x0F00 - 2), 0x1000);
  EXPECT_EQ(m.reg(M6809_CC), F | I | C);
  m.line(FIRQ, CPU_LINE_CLEAR);
  m.step();
  EXPECT_EQ(m.step(), 6);  // RTI of a partial state
  EXPECT_EQ(m.reg(M6809_PC), 0x1000);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00);
}

TEST(M6809Interrupts, EntryCyclesAreCharged) {
  struct Entry {
    int line;
    int cycles;  // entry + the handler's NOP
  };
  for (const Entry& k : {Entry{IRQ, 19 + 2}, Entry{FIRQ, 10 + 2}}) {
    Machine m(&m6809_info);
    ready(m, I | F);
    m.line(k.line, CPU_LINE_ASSERT);  // masked until the next instruction
    m.set(M6809_CC, 0);
    EXPECT_EQ(m.step(), k.cycles) << k.line;
  }
  // An NMI edge is taken when it arrives; its cycles come off the counter.
  Machine m(&m6809_info);
  ready(m, I | F);
  int32_t* left = cpu_get_info(&m6809_info, CPU_INFO_CYCLE_COUNTER).icount;
  *left = 100;
  m.line(NMI, CPU_LINE_ASSERT);
  EXPECT_EQ(*left, 100 - 19);
  EXPECT_EQ(m.reg(M6809_PC), 0x2200);
}

TEST(M6809Interrupts, MaskedLineIsTakenWhenTheMaskClears) {
  Machine m(&m6809_info);
  ready(m, I);
  m.load(0x1000, {0x12, 0x1C, 0xEF});  // NOP ; ANDCC #$EF
  m.line(IRQ, CPU_LINE_ASSERT);
  EXPECT_EQ(m.reg(M6809_PC), 0x1000);
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x1001);
  m.step();  // ANDCC
  EXPECT_EQ(m.reg(M6809_PC), 0x1003);
  m.step();  // the IRQ, then the handler's NOP
  EXPECT_EQ(m.reg(M6809_PC), 0x2001);
  EXPECT_EQ(m.peek16(0x0F00 - 2), 0x1003);
}

TEST(M6809Interrupts, PulseWhileMaskedIsLost) {
  Machine m(&m6809_info);
  ready(m, I | F);
  m.line(FIRQ, CPU_LINE_ASSERT);
  m.line(FIRQ, CPU_LINE_CLEAR);
  m.set(M6809_CC, 0);
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x1001);
}

TEST(M6809Interrupts, FirqGoesBeforeIrq) {
  Machine m(&m6809_info);
  ready(m, I | F);
  m.line(IRQ, CPU_LINE_ASSERT);
  m.line(FIRQ, CPU_LINE_ASSERT);
  m.set(M6809_CC, 0);
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x2101);  // FIRQ handler; I is now set too
  EXPECT_EQ(m.reg(M6809_CC) & (I | F), I | F);
  m.line(FIRQ, CPU_LINE_CLEAR);
  m.step();  // RTI restores CC = 0: the IRQ follows
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x2001);
}

TEST(M6809Interrupts, NmiIsAnEdgeArmedByTheFirstLoadOfS) {
  Machine m(&m6809_info);
  install_vectors(m);
  m.load(0x1000, {0x12, 0x10, 0xCE, 0x0F, 0x00, 0x12, 0x12, 0x12});  // NOP ; LDS #$0F00 ; NOPs
  m.set(M6809_PC, 0x1000);
  m.line(NMI, CPU_LINE_ASSERT);  // before S is loaded: ignored
  m.line(NMI, CPU_LINE_CLEAR);
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x1001);
  m.step();  // LDS
  m.line(NMI, CPU_LINE_ASSERT);
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x2201);
  EXPECT_EQ(m.reg(M6809_CC) & (E | I | F), E | I | F);
  m.step();  // RTI
  EXPECT_EQ(m.reg(M6809_PC), 0x1005);
  m.step();  // the line is still asserted: no new edge
  EXPECT_EQ(m.reg(M6809_PC), 0x1006);
  m.line(NMI, CPU_LINE_CLEAR);
  m.line(NMI, CPU_LINE_ASSERT);  // a new edge, kept until taken
  m.line(NMI, CPU_LINE_CLEAR);
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x2201);
}

TEST(M6809Interrupts, CwaiStacksOnceAndWaits) {
  Machine m(&m6809_info);
  ready(m, I | F);
  m.load(0x1000, {0x3C, 0xEF});  // CWAI #$EF: clears I
  EXPECT_EQ(m.step(), 20);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00 - 12);
  EXPECT_EQ(m.mem[0x0F00 - 12], E | F);
  EXPECT_EQ(m.run(100), 100);  // waiting: the time passes
  EXPECT_EQ(m.reg(M6809_PC), 0x1002);
  m.line(FIRQ, CPU_LINE_ASSERT);  // masked by F: still waiting
  EXPECT_EQ(m.reg(M6809_PC), 0x1002);
  m.line(IRQ, CPU_LINE_ASSERT);
  EXPECT_EQ(m.reg(M6809_PC), 0x2000);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00 - 12);  // nothing pushed again
  m.line(IRQ, CPU_LINE_CLEAR);
  m.line(FIRQ, CPU_LINE_CLEAR);
  m.step();
  m.step();  // RTI
  EXPECT_EQ(m.reg(M6809_PC), 0x1002);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00);
}

TEST(M6809Interrupts, SyncResumesOnAMaskedLineAndInterruptsOnAnUnmaskedOne) {
  Machine m(&m6809_info);
  ready(m, I);
  m.load(0x1000, {0x13, 0x12, 0x13, 0x12});  // SYNC ; NOP ; SYNC ; NOP
  m.step();
  EXPECT_EQ(m.run(50), 50);
  EXPECT_EQ(m.reg(M6809_PC), 0x1001);
  m.line(IRQ, CPU_LINE_ASSERT);  // masked: execution goes on after SYNC
  m.line(IRQ, CPU_LINE_CLEAR);
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x1002);
  m.step();  // second SYNC
  m.set(M6809_CC, 0);
  m.line(FIRQ, CPU_LINE_ASSERT);
  EXPECT_EQ(m.reg(M6809_PC), 0x2100);
  EXPECT_EQ(m.peek16(0x0F00 - 2), 0x1003);
}

TEST(M6809Interrupts, SoftwareInterrupts) {
  struct Swi {
    std::vector<uint8_t> code;
    uint16_t handler;
    uint8_t cc_after;
    int cycles;
  };
  const Swi cases[] = {
      {{0x3F}, 0x2300, E | F | I, 19},
      {{0x10, 0x3F}, 0x2400, E, 20},
      {{0x11, 0x3F}, 0x2500, E, 20},
  };
  for (const Swi& k : cases) {
    Machine m(&m6809_info);
    ready(m, 0);
    m.load(0x1000, k.code.data(), k.code.size());
    EXPECT_EQ(m.step(), k.cycles);
    EXPECT_EQ(m.reg(M6809_PC), k.handler);
    EXPECT_EQ(m.reg(M6809_CC), k.cc_after);
    EXPECT_EQ(m.reg(M6809_S), 0x0F00 - 12);
    EXPECT_EQ(m.peek16(0x0F00 - 2), 0x1000 + k.code.size());
  }
}

void assert_irq_on_write(uint32_t, uint32_t) { cpu_set_input_line(&m6809_info, IRQ, CPU_LINE_ASSERT); }

TEST(M6809Interrupts, LineRaisedByAMemoryHandlerWaitsForTheInstructionEnd) {
  Machine m(&m6809_info);
  cpumem_install_write8(0x8000, 0x80FF, &assert_irq_on_write);
  cpumem_finish_map();
  ready(m, 0);
  m.load(0x1000, {0xB7, 0x80, 0x00});  // STA $8000: A = 0xAA sets N
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x1003);  // the whole STA ran first
  EXPECT_EQ(m.reg(M6809_S), 0x0F00);
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x2001);
  EXPECT_EQ(m.peek16(0x0F00 - 2), 0x1003);
  EXPECT_EQ(m.mem[0x0F00 - 12], E | 0x08);  // with its flags in the stacked CC
  m6809_test::map_slot(0);
}

int ack_last_line = -1;
int ack_release(int line) {
  ack_last_line = line;
  cpu_release_held_line(&m6809_info, line);
  return 0;
}

TEST(M6809Interrupts, AcknowledgeReleasesAHeldLine) {
  Machine m(&m6809_info, 0, &ack_release);
  ready(m, 0);
  m.line(FIRQ, CPU_LINE_HOLD);
  EXPECT_EQ(ack_last_line, FIRQ);
  EXPECT_EQ(m.reg(M6809_PC), 0x2100);
  EXPECT_EQ(cpu_input_state(&m6809_info, FIRQ), CPU_LINE_CLEAR);
  m.step();
  m.step();  // RTI: the held line is gone, no second FIRQ
  EXPECT_EQ(m.reg(M6809_PC), 0x1000);
  m.line(IRQ, CPU_LINE_ASSERT);  // asserted (not held): stays asserted
  EXPECT_EQ(ack_last_line, IRQ);
  EXPECT_EQ(cpu_input_state(&m6809_info, IRQ), CPU_LINE_ASSERT);
}

}  // namespace

namespace {

// An idle loop, BRA * (3 cycles a turn), spends a run in whole turns with a
// masked line asserted, and leaves for the interrupt once the mask allows.
TEST(M6809Interrupts, BranchToItselfSpendsTheRunInTurnsUntilAnInterruptIsTaken) {
  Machine m(&m6809_info);
  ready(m, I | F);
  m.load(0x1000, {0x20, 0xFE});
  m.load(0x2000, {0x20, 0xFE});  // the IRQ handler waits in a loop of its own
  m.line(IRQ, CPU_LINE_ASSERT);  // masked: waits
  for (int budget : {1, 3, 100, 99999}) {
    EXPECT_EQ(m.run(budget), (budget + 2) / 3 * 3) << budget;
    EXPECT_EQ(m.reg(M6809_PC), 0x1000) << budget;
  }
  m.load(0x1000, {0x1C, 0xEF, 0x20, 0xFE});  // ANDCC #$EF; BRA *
  m.set(M6809_PC, 0x1000);
  m.run(100);
  EXPECT_EQ(m.reg(M6809_PC), 0x2000);  // taken, and waiting in the handler
  EXPECT_EQ(m.peek16(0x0F00 - 2), 0x1002);  // from the loop after ANDCC
}

}  // namespace

// Interrupts of the 6800 family: stacking and RTI, the I mask, IRQ taken
// inside the set-info call, the NMI edge, SWI, WAI and the HD63701's SLP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpu/kit/m6800/harness.h"

namespace {

using namespace m6800_test;

enum : uint8_t { C = 0x01, Z = 0x04, I = 0x10, ONES = 0xC0 };
constexpr int IRQ = M6800_IRQ_LINE;
constexpr int NMI = CPU_INPUT_LINE_NMI;

// Handlers: IRQ 0x2000, NMI 0x2200, SWI 0x2300, each a NOP then RTI; NOPs at 0x1000.
void ready(Machine& m, uint8_t cc) {
  m.poke16(0xFFF8, 0x2000);
  m.poke16(0xFFFC, 0x2200);
  m.poke16(0xFFFA, 0x2300);
  for (uint16_t h : {0x2000, 0x2200, 0x2300}) m.load(h, {0x01, 0x3B});
  for (int a = 0x1000; a < 0x1100; ++a) m.mem[a] = 0x01;
  m.set(M6800_PC, 0x1000);
  m.set(M6800_S, 0x0F00);
  m.set(M6800_CC, cc);
  m.set(M6800_A, 0xAA);
  m.set(M6800_B, 0xBB);
  m.set(M6800_X, 0x1234);
}

std::vector<int> g_acks;
int record_ack(int line) {
  g_acks.push_back(line);
  return 0xFF;
}

TEST(M6800Interrupts, IrqStacksTheStateAndRtiRestoresIt) {
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    g_acks.clear();
    Machine m(v.info, 0, &record_ack);
    ready(m, C);
    m.line(IRQ, CPU_LINE_ASSERT);  // unmasked: taken in the call
    EXPECT_EQ(m.reg(M6800_PC), 0x2000);
    EXPECT_EQ(m.reg(M6800_S), 0x0F00 - 7);
    const uint8_t stacked[7] = {ONES | C, 0xBB, 0xAA, 0x12, 0x34, 0x10, 0x00};  // CC B A XH XL PCH PCL
    for (int i = 0; i < 7; ++i) EXPECT_EQ(m.mem[0x0EFA + i], stacked[i]) << i;
    EXPECT_EQ(m.reg(M6800_CC), ONES | I | C);
    EXPECT_EQ(g_acks, std::vector<int>{IRQ});
    m.line(IRQ, CPU_LINE_CLEAR);
    m.set(M6800_A, 0);
    m.set(M6800_X, 0);
    m.step();                 // NOP
    EXPECT_EQ(m.step(), 10);  // RTI
    EXPECT_EQ(m.reg(M6800_PC), 0x1000);
    EXPECT_EQ(m.reg(M6800_A), 0xAA);
    EXPECT_EQ(m.reg(M6800_B), 0xBB);
    EXPECT_EQ(m.reg(M6800_X), 0x1234);
    EXPECT_EQ(m.reg(M6800_S), 0x0F00);
    EXPECT_EQ(m.reg(M6800_CC), ONES | C);
  }
}

TEST(M6800Interrupts, PulseIsTakenWhenUnmaskedAndLostWhenMasked) {
  for (uint8_t cc : {uint8_t{0}, uint8_t{I}}) {
    Machine m(&m6803_info);
    ready(m, cc);
    m.line(IRQ, CPU_LINE_ASSERT);
    m.line(IRQ, CPU_LINE_CLEAR);
    m.set(M6800_CC, 0);
    m.step();
    EXPECT_EQ(m.reg(M6800_PC), cc ? 0x1001 : 0x2001) << int(cc);
  }
}

TEST(M6800Interrupts, MaskedIrqIsTakenAfterCliWithItsEntryCycles) {
  for (const Variant& v : variants) {
    Machine m(v.info);
    ready(m, I);
    m.load(0x1000, {0x0E});  // CLI
    m.line(IRQ, CPU_LINE_ASSERT);
    EXPECT_EQ(m.reg(M6800_PC), 0x1000) << v.name;
    const int cli = m.step();
    EXPECT_EQ(m.reg(M6800_PC), 0x1001) << v.name;
    const int nop = v.timing == 2 ? 1 : 2;
    EXPECT_EQ(cli, nop) << v.name;
    EXPECT_EQ(m.step(), 12 + nop) << v.name;  // entry, then the handler's NOP
    EXPECT_EQ(m.reg(M6800_PC), 0x2001) << v.name;
  }
}

TEST(M6800Interrupts, NmiIsTakenOnItsRisingEdgeOnly) {
  Machine m(&hd63701_info);
  ready(m, I);
  m.line(NMI, CPU_LINE_ASSERT);  // the I mask does not hold it
  EXPECT_EQ(m.reg(M6800_PC), 0x2200);
  m.step();
  m.step();  // RTI
  EXPECT_EQ(m.reg(M6800_PC), 0x1000);
  m.run(20);  // still asserted: no second entry
  EXPECT_EQ(m.reg(M6800_S), 0x0F00);
  m.line(NMI, CPU_LINE_CLEAR);
  m.line(NMI, CPU_LINE_ASSERT);
  EXPECT_EQ(m.reg(M6800_PC), 0x2200);
}

// Lines set from inside an instruction (a memory handler) wait for its end;
// then the NMI goes first, and the IRQ follows its RTI.
TEST(M6800Interrupts, LinesSetInsideAnInstructionWaitAndNmiGoesFirst) {
  Machine m(&m6801_info);
  ready(m, 0);
  static cpu_info_fn info;
  info = &m6801_info;
  cpumem_install_write(0x4000, 0x4000, [](uint32_t, uint32_t) {
    cpu_set_input_line(info, IRQ, CPU_LINE_ASSERT);
    cpu_set_input_line(info, NMI, CPU_LINE_ASSERT);
  });
  cpumem_finish_map();
  m.load(0x1000, {0xB7, 0x40, 0x00});  // STAA $4000
  m.step();
  EXPECT_EQ(m.reg(M6800_PC), 0x1003);  // the store finished first
  m.step();
  EXPECT_EQ(m.reg(M6800_PC), 0x2201);  // NMI, then its NOP
  m.step();                            // RTI: I clear again
  m.step();
  EXPECT_EQ(m.reg(M6800_PC), 0x2001);
  EXPECT_EQ(m.peek16(0x0EFF), 0x1003);
}

TEST(M6800Interrupts, SwiStacksAndMasks) {
  for (const Variant& v : variants) {
    Machine m(v.info);
    ready(m, 0);
    m.load(0x1000, {0x3F});
    EXPECT_EQ(m.step(), 12) << v.name;
    EXPECT_EQ(m.reg(M6800_PC), 0x2300);
    EXPECT_EQ(m.reg(M6800_S), 0x0F00 - 7);
    EXPECT_EQ(m.peek16(0x0EFF), 0x1001);
    EXPECT_EQ(m.reg(M6800_CC) & I, I);
  }
}

TEST(M6800Interrupts, WaiStacksThenWaitsForAnUnmaskedInterrupt) {
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    Machine m(v.info);
    ready(m, 0);
    m.load(0x1000, {0x3E});  // WAI
    EXPECT_EQ(m.step(), 9);
    EXPECT_EQ(m.reg(M6800_S), 0x0F00 - 7);
    EXPECT_EQ(m.run(500), 500);  // waiting uses the slice
    EXPECT_EQ(m.reg(M6800_PC), 0x1001);

    m.set(M6800_CC, I);
    m.line(IRQ, CPU_LINE_ASSERT);  // masked: still waiting
    m.run(100);
    EXPECT_EQ(m.reg(M6800_PC), 0x1001);
    m.set(M6800_CC, 0);
    const int nop = v.timing == 2 ? 1 : 2;
    EXPECT_EQ(m.step(), 4 + nop);  // the vector fetch; nothing stacked again
    EXPECT_EQ(m.reg(M6800_PC), 0x2001);
    EXPECT_EQ(m.reg(M6800_S), 0x0F00 - 7);
    m.line(IRQ, CPU_LINE_CLEAR);
    m.step();  // RTI back after the WAI
    EXPECT_EQ(m.reg(M6800_PC), 0x1001);
  }
}

TEST(M6800Interrupts, SleepEndsOnAnyRequest) {
  // SLP stacks nothing. A masked IRQ ends it and the program goes on; an
  // unmasked one is taken as usual.
  for (uint8_t cc : {uint8_t{I}, uint8_t{0}}) {
    Machine m(&hd63701_info);
    ready(m, cc);
    m.load(0x1000, {0x1A, 0x4C});  // SLP ; INCA
    EXPECT_EQ(m.step(), 4);
    EXPECT_EQ(m.run(300), 300);
    EXPECT_EQ(m.reg(M6800_PC), 0x1001);
    EXPECT_EQ(m.reg(M6800_S), 0x0F00);
    m.line(IRQ, CPU_LINE_ASSERT);
    m.step();
    if (cc) {
      EXPECT_EQ(m.reg(M6800_PC), 0x1002);
      EXPECT_EQ(m.reg(M6800_A), 0xAB);
    } else {
      EXPECT_EQ(m.reg(M6800_PC), 0x2001);
      EXPECT_EQ(m.peek16(0x0EFF), 0x1001);
    }
  }
}

}  // namespace

// TLCS-90 interrupts: the enable flag in F and the enable registers, the
// fixed vectors and priorities, PC and AF saved and restored by RETI, NMI on
// its rising edge, SWI, EI's delay and HALT.
#include <gtest/gtest.h>

#include "tests/cpu/kit/tlcs90/harness.h"

namespace {

using t90_test::Machine;

constexpr uint8_t kIff = 0x20;

// A main program at 0x100: EI, then NOPs; INTEL and INTEH open for every
// source (written through the on-chip registers).
void enable_all(Machine& m) {
  m.ram[0x100] = 0x03;  // EI
  m.set(T90_PC, 0x100);
  t90_internal_registers_w(0x26, 0xFF);
  t90_internal_registers_w(0x27, 0x07);
  m.step();  // EI
  m.step();  // the NOP after it
}

TEST(T90Interrupts, ExternalLinesByPriorityToTheirVectors) {
  const struct {
    const char* name;
    int lines[3];
    uint16_t vector;
  } cases[] = {
      {"INT0", {1, 0, 0}, 0x28},
      {"INT1", {0, 1, 0}, 0x58},
      {"INT2", {0, 0, 1}, 0x68},
      {"INT0 before INT1", {1, 1, 0}, 0x28},
      {"INT1 before INT2", {0, 1, 1}, 0x58},
  };
  for (const auto& c : cases) {
    Machine m;
    enable_all(m);
    for (int line = 0; line < 3; ++line)
      if (c.lines[line]) m.line(line, CPU_LINE_ASSERT);
    m.step();
    EXPECT_EQ(m.reg(T90_PC), c.vector + 1) << c.name;   // the vector's NOP ran
    EXPECT_EQ(m.word(0xEFFE), 0x0102) << c.name;        // PC, then AF below it
    EXPECT_EQ(m.word(0xEFFC) & kIff, kIff) << c.name;    // F as it was: enabled
    EXPECT_EQ(m.reg(T90_F) & kIff, 0) << c.name;
  }
}

TEST(T90Interrupts, EnableBitsAndTheFlagGateTheSources) {
  Machine m;
  enable_all(m);
  t90_internal_registers_w(0x27, 0x03);  // IE0 off
  m.line(T90_INT0_LINE, CPU_LINE_ASSERT);
  m.step();
  EXPECT_EQ(m.reg(T90_PC), 0x0103);
  m.set(T90_F, 0);  // the flag off (as DI leaves it)
  t90_internal_registers_w(0x27, 0x07);
  m.step();
  EXPECT_EQ(m.reg(T90_PC), 0x0104);
}

TEST(T90Interrupts, RetiRestoresAfAndPc) {
  Machine m;
  m.ram[0x28] = 0x1F;  // RETI
  enable_all(m);
  m.set(T90_A, 0x77);
  m.line(T90_INT0_LINE, CPU_LINE_HOLD);
  m.step();  // entry and RETI
  EXPECT_EQ(m.reg(T90_PC), 0x0102);
  EXPECT_EQ(m.reg(T90_A), 0x77);
  EXPECT_EQ(m.reg(T90_F) & kIff, kIff);
  EXPECT_EQ(m.reg(T90_SP), 0xF000);
}

TEST(T90Interrupts, NmiOnItsRisingEdgeWhileDisabled) {
  Machine m;
  m.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  m.step();
  EXPECT_EQ(m.reg(T90_PC), 0x0019);
  m.set(T90_PC, 0x0100);
  m.step();  // still high: no second entry
  EXPECT_EQ(m.reg(T90_PC), 0x0101);
}

TEST(T90Interrupts, SwiSavesPcAndAf) {
  Machine m;
  m.ram[0x100] = 0xFF;
  m.set(T90_PC, 0x100);
  m.set(T90_AF, 0x1234);
  m.step();
  EXPECT_EQ(m.reg(T90_PC), 0x0010);
  EXPECT_EQ(m.word(0xEFFE), 0x0101);
  EXPECT_EQ(m.word(0xEFFC), 0x1234);
}

TEST(T90Interrupts, EiWaitsOneInstructionAndHaltIsLeft) {
  Machine m;
  m.load(0x100, {0x03, 0x86, 0x01, 0x00});  // EI ; INC A ; HALT
  t90_internal_registers_w(0x26, 0xFF);
  m.set(T90_PC, 0x100);
  m.line(T90_INT1_LINE, CPU_LINE_ASSERT);
  m.step();
  m.step();
  EXPECT_EQ(m.reg(T90_A), 1);  // INC A ran before the interrupt
  m.step();
  EXPECT_EQ(m.reg(T90_PC), 0x0059);
  m.line(T90_INT1_LINE, CPU_LINE_CLEAR);
  m.set(T90_PC, 0x102);
  m.set(T90_F, kIff);
  m.step();  // HALT
  EXPECT_EQ(m.run(50), 50);
  EXPECT_EQ(m.reg(T90_PC), 0x0103);
  m.line(T90_INT2_LINE, CPU_LINE_ASSERT);
  m.step();
  EXPECT_EQ(m.reg(T90_PC), 0x0069);
}

int release(int line) {
  cpu_release_held_line(&tmp90840_info, line);
  return 0;
}

TEST(T90Interrupts, HeldLineIsClearedByTheCallbackAndAnAssertedOneLeft) {
  for (int state : {CPU_LINE_HOLD, CPU_LINE_ASSERT}) {
    Machine m(0, &release);
    enable_all(m);
    m.line(T90_INT0_LINE, state);
    m.step();
    EXPECT_EQ(m.reg(T90_PC), 0x0029) << state;
    EXPECT_EQ(cpu_input_state(&tmp90840_info, T90_INT0_LINE), state == CPU_LINE_HOLD ? 0 : 1) << state;
  }
}

TEST(T90Interrupts, RequestFlagsReadAndClearThroughTheRegisters) {
  Machine m;
  m.load(0x100, {0x27, 0xC3});  // LD A,(FFC3h): IRFH
  m.set(T90_PC, 0x100);
  t90_context c = m.context<t90_context>();
  c.irf = 0x0280;  // INTT0 and INTT1 waiting
  m.load_context(c);
  m.step();
  EXPECT_EQ(m.reg(T90_A), 0x02);
  EXPECT_EQ(t90_internal_registers_r(0x02), 0x80);
  t90_internal_registers_w(0x02, 0x7F);  // a 0 clears INTT1's flag
  EXPECT_EQ(t90_internal_registers_r(0x02), 0x00);
  EXPECT_EQ(t90_internal_registers_r(0x03), 0x02);
}

}  // namespace

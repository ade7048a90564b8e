// The 8085's interrupt inputs: TRAP's edge, the RST 7.5 latch, the RST
// 5.5/6.5 levels and their masks and priorities, INTR with the instruction
// the acknowledge callback puts on the bus, the EI delay, HALT, and the
// serial lines through RIM and SIM.
#include <gtest/gtest.h>

#include "tests/cpu/kit/i8085/harness.h"

namespace {

using i8085_test::Machine;

// A main program at 0x100: EI, SIM with all masks open, then NOPs; every
// vector holds a NOP.
Machine& enabled_machine(Machine& m) {
  m.load(0x0100, {0x3E, 0x08, 0x30, 0xFB, 0x00, 0x00, 0x00, 0x00});  // MVI A,08h ; SIM ; EI ; NOP ...
  m.set(I8085_PC, 0x0100);
  for (int i = 0; i < 4; ++i) m.step();  // MVI, SIM, EI, the NOP after EI
  return m;
}

TEST(I8085Interrupts, VectorsAndPriorities) {
  const struct {
    const char* name;
    int lines[4];  // the states of lines 0-3 asserted before the step
    uint16_t vector;
  } cases[] = {
      {"RST 5.5", {0, 1, 0, 0}, 0x2C},
      {"RST 6.5 before 5.5", {0, 1, 1, 0}, 0x34},
      {"RST 7.5 before 6.5", {0, 1, 1, 1}, 0x3C},
      {"RST 5.5 before INTR", {1, 1, 0, 0}, 0x2C},
      {"INTR alone: RST 7 from cpu_irq_ack_ff", {1, 0, 0, 0}, 0x38},
  };
  for (const auto& c : cases) {
    Machine m;
    enabled_machine(m);
    for (int line = 0; line < 4; ++line)
      if (c.lines[line]) m.line(line, CPU_LINE_ASSERT);
    m.step();  // the entry and the vector's NOP
    EXPECT_EQ(m.reg(I8085_PC), c.vector + 1) << c.name;
    EXPECT_EQ(m.word(0xEFFE), 0x0105) << c.name;  // where the main program goes on
    EXPECT_EQ(m.reg(I8085_IM) & 0x08, 0) << c.name;  // IE is reset
  }
}

TEST(I8085Interrupts, TrapIsTakenOnItsRisingEdgeAndNotMasked) {
  Machine m;
  m.load(0x0000, {0xF3, 0x00, 0x00, 0x00, 0x00});  // DI ; NOP ...
  m.step();
  m.line(I8085_TRAP_LINE, CPU_LINE_ASSERT);
  m.step();
  EXPECT_EQ(m.reg(I8085_PC), 0x25);
  m.set(I8085_PC, 0x0002);
  m.step();  // the line stays high: no second entry
  EXPECT_EQ(m.reg(I8085_PC), 0x03);
  m.line(I8085_TRAP_LINE, CPU_LINE_CLEAR);
  m.line(I8085_TRAP_LINE, CPU_LINE_ASSERT);
  m.step();
  EXPECT_EQ(m.reg(I8085_PC), 0x25);
}

TEST(I8085Interrupts, RimAfterTrapShowsIeAsItWasBefore) {
  Machine m;
  enabled_machine(m);
  m.load(0x0024, {0x20, 0x20});  // RIM ; RIM
  m.line(I8085_TRAP_LINE, CPU_LINE_ASSERT);
  m.step();  // TRAP and the first RIM
  EXPECT_EQ(m.reg(I8085_A) & 0x08, 0x08);
  m.step();
  EXPECT_EQ(m.reg(I8085_A) & 0x08, 0x00);
}

TEST(I8085Interrupts, Rst75LatchesAPulseWhileMaskedUntilSimResetsIt) {
  Machine m;
  m.load(0x0000, {0xFB, 0x00, 0x20, 0x3E, 0x1F, 0x30, 0x20, 0x3E, 0x08, 0x30, 0x00, 0x00});
  // EI ; NOP ; RIM ; MVI A,1Fh ; SIM (masks kept, latch reset) ; RIM ; MVI A,08h ; SIM (unmask) ; NOP ; NOP
  m.ram[0x3C] = 0x20;  // the RST 7.5 routine: RIM
  m.step();
  m.line(I8085_RST75_LINE, CPU_LINE_ASSERT);  // the pulse of a board: 1, then 0
  m.line(I8085_RST75_LINE, CPU_LINE_CLEAR);
  m.step();  // NOP: masked since reset
  m.step();  // RIM
  EXPECT_EQ(m.reg(I8085_A), 0x40 | 0x08 | 0x07);  // I7.5 pending, IE, all masked
  m.step();
  m.step();  // SIM: R7.5
  m.step();  // RIM
  EXPECT_EQ(m.reg(I8085_A), 0x08 | 0x07);

  m.line(I8085_RST75_LINE, CPU_LINE_ASSERT);
  m.line(I8085_RST75_LINE, CPU_LINE_CLEAR);
  m.step();
  m.step();  // SIM: masks open
  m.step();  // the latched pulse is taken, and its routine's RIM sees the latch cleared
  EXPECT_EQ(m.reg(I8085_PC), 0x3D);
  EXPECT_EQ(m.reg(I8085_A), 0x00);
}

TEST(I8085Interrupts, MaskedLevelsWaitForSim) {
  Machine m;
  m.load(0x0000, {0xFB, 0x00, 0x00, 0x3E, 0x0D, 0x30, 0x00, 0x00});  // EI ; NOP ; NOP ; MVI A,0Dh ; SIM (6.5 open) ; NOP
  m.line(I8085_RST55_LINE, CPU_LINE_ASSERT);
  m.line(I8085_RST65_LINE, CPU_LINE_ASSERT);
  for (int i = 0; i < 5; ++i) m.step();
  EXPECT_EQ(m.reg(I8085_PC), 0x0006);
  m.step();
  EXPECT_EQ(m.reg(I8085_PC), 0x0035);
}

int bus_value;
int answer_bus(int) { return bus_value; }

TEST(I8085Interrupts, IntrRunsTheInstructionTheCallbackPutsOnTheBus) {
  const struct {
    const char* name;
    int bus;
    uint16_t pc;     // after the entry (before the routine's first instruction)
    int t_states;    // of the entry alone
  } cases[] = {
      {"RST 1", 0xCF, 0x0008, 12},
      {"RST 7", 0xFF, 0x0038, 12},
      {"CALL 1234h", 0x1234CD, 0x1234, 18},
  };
  for (const auto& c : cases) {
    Machine m;
    enabled_machine(m);
    bus_value = c.bus;
    cpu_info_value v{};
    v.irq_callback = &answer_bus;  // replaces cpu_irq_ack_ff given at init
    cpu_get_info(&i8085_info, CPU_INFO_SET_INFO).set_info(CPU_INFO_IRQ_CALLBACK, &v);
    m.ram[c.pc] = 0x00;
    m.line(I8085_INTR_LINE, CPU_LINE_ASSERT);
    EXPECT_EQ(m.step(), c.t_states + 4) << c.name;  // the entry and a NOP
    EXPECT_EQ(m.reg(I8085_PC), c.pc + 1) << c.name;
    EXPECT_EQ(m.word(0xEFFE), 0x0105) << c.name;
  }
}

TEST(I8085Interrupts, EiTakesEffectAfterTheNextInstruction) {
  Machine m;
  m.load(0x0000, {0xFB, 0x3C, 0x3C});  // EI ; INR A ; INR A
  m.ram[0x38] = 0x00;
  m.line(I8085_INTR_LINE, CPU_LINE_ASSERT);
  m.step();  // EI
  m.step();  // INR A: not interrupted yet
  EXPECT_EQ(m.reg(I8085_PC), 0x0002);
  EXPECT_EQ(m.reg(I8085_A), 1);
  m.step();
  EXPECT_EQ(m.reg(I8085_PC), 0x0039);
  EXPECT_EQ(m.word(0xEFFE), 0x0002);
}

TEST(I8085Interrupts, HaltIsLeftByAnInterrupt) {
  Machine m;
  m.load(0x0000, {0x3E, 0x08, 0x30, 0xFB, 0x76, 0x00});  // MVI A,08h ; SIM ; EI ; HLT
  for (int i = 0; i < 4; ++i) m.step();
  EXPECT_EQ(m.run(100), 100);  // halted: the clock runs, PC stays
  EXPECT_EQ(m.reg(I8085_PC), 0x0005);
  m.line(I8085_RST75_LINE, CPU_LINE_ASSERT);
  m.line(I8085_RST75_LINE, CPU_LINE_CLEAR);
  m.step();
  EXPECT_EQ(m.reg(I8085_PC), 0x003D);
  EXPECT_EQ(m.word(0xEFFE), 0x0005);  // returns after the HLT
}

TEST(I8085Interrupts, SerialLinesThroughRimAndSim) {
  Machine m;
  m.io.input[I8085_PORT_SERIAL] = 1;  // SID high
  m.load(0x0000, {0x20, 0x3E, 0xC0, 0x30, 0x3E, 0x40, 0x30, 0x3E, 0x80, 0x30});
  // RIM ; MVI A,C0h ; SIM (SOD 1) ; MVI A,40h ; SIM (SOD 0) ; MVI A,80h ; SIM (SDE clear: no change)
  m.step();
  EXPECT_EQ(m.reg(I8085_A) & 0x80, 0x80);
  for (int i = 0; i < 6; ++i) m.step();
  std::vector<kit_test::PortAccess> writes;
  for (const auto& a : m.io.log)
    if (a.write) writes.push_back(a);
  const std::vector<kit_test::PortAccess> want = {{true, I8085_PORT_SERIAL, 1}, {true, I8085_PORT_SERIAL, 0}};
  EXPECT_EQ(writes, want);
}

TEST(I8085Interrupts, ResetMasksTheRestartsAndDisables) {
  Machine m;
  m.load(0x0000, {0x20});  // RIM
  m.step();
  EXPECT_EQ(m.reg(I8085_A), 0x07);
}

}  // namespace

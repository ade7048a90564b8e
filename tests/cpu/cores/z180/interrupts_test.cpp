// The Z180's execute loop and cycle accounting, the NMI, INT0 in its three
// modes, the internal interrupt lines, EI and HALT.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/cores/z180/z180_board.h"

namespace {

using namespace z180_test;

int ack_vector = 0xFF;
std::vector<int> ack_lines;
int recording_ack(int line) {
  ack_lines.push_back(line);
  return ack_vector;
}

class Z180Interrupts : public testing::Test {
protected:
  void SetUp() override {
    ack_vector = 0xFF;
    ack_lines.clear();
    fresh_core(&recording_ack);
    set_reg(Z180_SP, 0x8000);
  }
  uint16_t pushed() const { return static_cast<uint16_t>(b.ram[0x7FFE] | (b.ram[0x7FFF] << 8)); }
  board b;  // zeros: NOPs
};

TEST_F(Z180Interrupts, ExecuteEndsAfterTheInstructionThatUsesTheBudget) {
  const struct {
    std::vector<uint8_t> program;
    int cycles;
    int run;
    uint16_t pc;
  } cases[] = {
      {{0x00}, 1, 3, 1},                    // NOP: charged whole before it runs
      {{0x00}, 10, 12, 4},
      {{0x00}, 12, 12, 4},
      {{0x01, 0, 0, 0x01, 0, 0}, 10, 18, 6},  // LD BC,nn twice
      {{0x00}, 0, 0, 0},                    // nothing to run
      {{0x00}, -5, 0, 0},                   // the run is counted from the budget
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cycles);
    b.fill(0, 16, 0);
    std::copy(c.program.begin(), c.program.end(), b.ram.get());
    set_reg(Z180_PC, 0);
    EXPECT_EQ(z180_execute(c.cycles), c.run);
    EXPECT_EQ(reg(Z180_PC), c.pc);
  }
}

TEST_F(Z180Interrupts, InterruptBetweenCallsIsOwedToTheNextCall) {
  set_reg(Z180_IM, 1);
  set_reg(Z180_IFF1, 1);
  set_line(Z180_INT0, CPU_LINE_ASSERT);  // accepted now: 11 + 2 cycles owed
  EXPECT_EQ(reg(Z180_PC), 0x0038);
  // 30 - 13 = 17 cycles of NOPs at 0038h: six of them.
  EXPECT_EQ(z180_execute(30), 31);
  EXPECT_EQ(reg(Z180_PC), 0x0038 + 6);
  EXPECT_EQ(z180_execute(3), 3);  // nothing owed any more
}

TEST_F(Z180Interrupts, NmiActsOnAChangeToAnAssertedState) {
  const struct {
    std::vector<int> states;
    int accepted;
  } cases[] = {
      {{1, 1}, 1}, {{1, 0, 1}, 2}, {{2, 2}, 1}, {{1, 2}, 2}, {{0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sequence of " << c.states.size() << ", first " << c.states[0]);
    fresh_core(&recording_ack);
    set_reg(Z180_SP, 0x8000);
    set_reg(Z180_PC, 0x0123);
    set_reg(Z180_IFF1, 1);
    set_reg(Z180_IFF2, 1);
    set_io(Z180_DSTAT, 0x31);  // DME set
    for (int s : c.states) set_line(CPU_INPUT_LINE_NMI, s);
    EXPECT_EQ(reg(Z180_SP), 0x8000 - 2 * c.accepted);
    EXPECT_EQ(cpu_get_int(z180_info, CPU_INFO_NMI_STATE), c.states.back());
    if (c.accepted == 0) continue;
    EXPECT_EQ(reg(Z180_PC), 0x0066);
    EXPECT_EQ(pushed(), 0x0123);  // the first one's return address
    EXPECT_EQ(reg(Z180_IFF1), 0);
    EXPECT_EQ(reg(Z180_IFF2), 1);
    EXPECT_EQ(io(Z180_DSTAT), 0x30);  // DME cleared
    EXPECT_EQ(cpu_get_int(z180_info, CPU_INFO_PREV_PC), 0xFFFF);
    EXPECT_EQ(z180_execute(1), 11 * c.accepted);  // owed, nothing runs
  }
  EXPECT_TRUE(ack_lines.empty());
}

TEST_F(Z180Interrupts, Int0TakesTheVectorOfItsMode) {
  const struct {
    const char* what;
    int im;
    int vector;  // what the acknowledge callback answers
    uint8_t i;
    uint16_t pc;
    bool pushes;
    int cycles;  // owed to the next call
  } cases[] = {
      {"IM 0 RST 38h (the drivers' 255)", 0, 0xFF, 0, 0x0038, true, 11 + 2},
      {"IM 0 RST 10h", 0, 0xD7, 0, 0x0010, true, 11 + 2},
      {"IM 0 CALL", 0, 0xCD1234, 0, 0x1234, true, 16 + 2},
      {"IM 0 JP", 0, 0xC35678, 0, 0x5678, false, 9 + 2},
      {"IM 1", 1, 0x00, 0, 0x0038, true, 11 + 2},
      {"IM 2", 2, 0x34, 0x12, 0xABCD, true, 16},
      {"IM 2 table word wrapping", 2, 0xFF, 0xFF, 0xEF01, true, 16},
  };
  // The IM 2 tables: 1234h lies in the bank area, moved to 41234h; the
  // word at FFFFh takes its high byte from 0000h.
  set_io(Z180_CBAR, 0x21);
  set_io(Z180_BBR, 0x40);
  b.load(0x41234, {0xCD, 0xAB});
  b.load(0x01234, {0x11, 0x11});
  b[0x0FFFF] = 0x01;
  b[0x00000] = 0xEF;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_reg(Z180_SP, 0x8000);
    set_reg(Z180_PC, 0x0200);
    set_reg(Z180_IM, c.im);
    set_reg(Z180_I, c.i);
    set_reg(Z180_IFF1, 1);
    set_reg(Z180_IFF2, 1);
    ack_vector = c.vector;
    ack_lines.clear();
    set_line(Z180_INT0, CPU_LINE_ASSERT);
    EXPECT_EQ(ack_lines, std::vector<int>{0});
    EXPECT_EQ(reg(Z180_PC), c.pc);
    EXPECT_EQ(reg(Z180_SP), c.pushes ? 0x7FFE : 0x8000);
    if (c.pushes) {
      EXPECT_EQ(pushed(), 0x0200);
    }
    EXPECT_EQ(reg(Z180_IFF1), 0);
    EXPECT_EQ(reg(Z180_IFF2), 0);
    EXPECT_EQ(z180_execute(1), c.cycles);
    // The line stays asserted: acceptance clears nothing.
    EXPECT_EQ(cpu_input_state(z180_info, Z180_INT0), 1);
    set_line(Z180_INT0, CPU_LINE_CLEAR);
  }
}

TEST_F(Z180Interrupts, Int0WithoutCallbackReadsTheFloatingBus) {
  fresh_core();  // reset clears the callback
  set_reg(Z180_SP, 0x8000);
  set_reg(Z180_IFF1, 1);
  set_line(Z180_INT0, CPU_LINE_HOLD);  // any state but 0 asserts
  EXPECT_EQ(reg(Z180_PC), 0x0038);  // mode 0, 0xFF: RST 38h
}

TEST_F(Z180Interrupts, InternalLinesCallThroughTheVectorTable) {
  // I = 12h, IL = 40h: INT1 at 1240h, INT2 at 1242h, PRT0 at 1244h.
  b.load(0x1240, {0x00, 0x31, 0x00, 0x32, 0x00, 0x34});
  set_reg(Z180_I, 0x12);
  set_io(Z180_IL, 0x5F);  // only bits 7 to 5 count
  const struct {
    int line;
    uint16_t pc;
  } cases[] = {{Z180_INT1, 0x3100}, {Z180_INT2, 0x3200}, {Z180_PRT0, 0x3400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    set_reg(Z180_SP, 0x8000);
    set_reg(Z180_PC, 0x0200);
    set_reg(Z180_IFF1, 1);
    set_line(c.line, CPU_LINE_ASSERT);
    EXPECT_EQ(reg(Z180_PC), c.pc);
    EXPECT_EQ(pushed(), 0x0200);
    EXPECT_EQ(z180_execute(1), 16);
    EXPECT_EQ(context().irq_state[c.line], 1);
    set_line(c.line, CPU_LINE_CLEAR);
  }
  EXPECT_TRUE(ack_lines.empty());
  EXPECT_EQ(cpu_input_state(z180_info, Z180_INT1), 0);
}

TEST_F(Z180Interrupts, MaskedLineWaitsForEiAndTheInstructionAfterIt) {
  set_reg(Z180_IM, 1);
  set_line(Z180_INT0, CPU_LINE_ASSERT);  // IFF1 is 0: not accepted
  EXPECT_EQ(reg(Z180_PC), 0);
  EXPECT_TRUE(ack_lines.empty());
  // EI EI EI NOP: the later EIs are stepped over, the NOP runs, then INT0.
  b.load(0, {0xFB, 0xFB, 0xFB, 0x00, 0x00});
  EXPECT_EQ(z180_execute(1), 3 + 3 + 3 + 3 + 13);
  EXPECT_EQ(reg(Z180_PC), 0x0038);
  EXPECT_EQ(pushed(), 0x0004);
  EXPECT_EQ(reg(Z180_R), 4);  // one per opcode fetched
  EXPECT_EQ(ack_lines, std::vector<int>{0});
}

TEST_F(Z180Interrupts, EiPicksTheFirstAssertedLine) {
  b.load(0x1240, {0x00, 0x31, 0x00, 0x32});
  set_reg(Z180_I, 0x12);
  set_io(Z180_IL, 0x40);
  set_line(Z180_INT2, 1);
  set_line(Z180_INT1, 1);
  b.load(0, {0xFB, 0x00});
  step();
  EXPECT_EQ(reg(Z180_PC), 0x3100);  // INT1 before INT2
  EXPECT_TRUE(ack_lines.empty());
}

TEST_F(Z180Interrupts, EiEdgeCases) {
  // EI with interrupts on only sets IFF2.
  set_reg(Z180_IFF1, 1);
  b.load(0, {0xFB});
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(reg(Z180_IFF2), 1);
  EXPECT_EQ(reg(Z180_PC), 1);

  // EI; DI: the instruction after EI masks the line again.
  fresh_core(&recording_ack);
  set_reg(Z180_IM, 1);
  set_line(Z180_INT0, 1);
  b.load(0, {0xFB, 0xF3});
  step();
  EXPECT_EQ(reg(Z180_PC), 2);
  EXPECT_TRUE(ack_lines.empty());

  // EI; HALT with a line waiting: nothing is burnt and the interrupt
  // returns after the HALT.
  fresh_core(&recording_ack);
  set_reg(Z180_SP, 0x8000);
  set_reg(Z180_IM, 1);
  set_line(Z180_INT0, 1);
  b.load(0, {0xFB, 0x76});
  // EI and HALT take 6, then 94 cycles of NOPs at 0038h end 2 beyond the
  // budget, and the acceptance's 13 are charged at the end.
  EXPECT_EQ(z180_execute(100), 100 + 2 + 13);
  EXPECT_EQ(pushed(), 0x0002);
  EXPECT_EQ(reg(Z180_HALT), 0);
}

TEST_F(Z180Interrupts, AcceptanceLeavesHaltAfterTheHaltOrSlp) {
  set_reg(Z180_IM, 1);
  set_reg(Z180_PC, 0x0100);
  b[0x0100] = 0x76;  // HALT
  // HALT burns the rest of the call: 97 left after its charge, 33 steps of 3.
  EXPECT_EQ(z180_execute(100), 102);
  EXPECT_EQ(reg(Z180_PC), 0x0100);
  EXPECT_EQ(reg(Z180_HALT), 1);
  EXPECT_EQ(z180_execute(10), 12);  // still halted
  set_reg(Z180_IFF1, 1);
  set_line(Z180_INT0, 1);
  EXPECT_EQ(pushed(), 0x0101);
  EXPECT_EQ(reg(Z180_HALT), 0);
  set_line(Z180_INT0, 0);

  // After SLP (halt 2) PC already points past it.
  set_reg(Z180_SP, 0x8000);
  set_reg(Z180_PC, 0x0202);
  set_reg(Z180_HALT, 2);
  set_reg(Z180_IFF1, 1);
  set_line(Z180_INT0, 1);
  EXPECT_EQ(pushed(), 0x0202);
  EXPECT_EQ(reg(Z180_HALT), 0);
}

}  // namespace

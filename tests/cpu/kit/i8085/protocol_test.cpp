// The 8085 through the CPU-info protocol: facts and texts, registers in the
// panel's numbering, context copies, held and asserted lines with the
// acknowledge callback, the cycle counter and registration at init.
#include <gtest/gtest.h>

#include <string>

#include "tests/cpu/kit/i8085/harness.h"
#include "tests/cpu/kit/protocol_checks.h"

namespace {

using i8085_test::Machine;

// Checks the 8085 core from outside, through the generic CPU-info calls and the Machine harness.
// Facts and register texts are compared with fixed values, registers are written and read back in
// the panel's numbering, and a saved context has to bring back both registers and input lines. The
// last tests run short programs, one whose interrupt callback answers with an opcode and one whose
// port write changes the core's cycle counter in mid-run.
std::string text_of(uint32_t code) { return kit_test::InfoText(&i8085_info, code); }

TEST(I8085Protocol, FactsAndTexts) {
  Machine m;
  const kit_test::InfoFact facts[] = {
      {CPU_INFO_CONTEXT_SIZE, sizeof(i8085_context)},
      {CPU_INFO_INPUT_LINES, 4},
      {CPU_INFO_DEFAULT_IRQ_VECTOR, 0xFF},
      {CPU_INFO_ENDIANNESS, 0},
      {CPU_INFO_CLOCK_DIVIDER, 2},
      {CPU_INFO_MIN_INSTR_BYTES, 1},
      {CPU_INFO_MAX_INSTR_BYTES, 3},
      {CPU_INFO_MIN_CYCLES, 4},
      {CPU_INFO_MAX_CYCLES, 18},
      {CPU_INFO_DATA_WIDTH + CPU_SPACE_PROGRAM, 8},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM, 16},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_IO, 8},
  };
  kit_test::ExpectFacts(&i8085_info, facts);
  kit_test::ExpectEntryPoints(&i8085_info);
  kit_test::ExpectNames(&i8085_info, "8085A", "Intel 8080", "cpu/kit/i8085/i8085.cpp");

  m.set(I8085_PC, 0x1234);
  m.set(I8085_AF, 0x5AD5);  // S Z AC P CY
  m.set(I8085_HL, 0xBEEF);
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + I8085_PC), "PC:1234");
  // Bit 1 of the flags reads as 1, so D5 comes back as D7.
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + I8085_AF), "AF:5AD7");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + I8085_HL), "HL:BEEF");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + I8085_H), "H:BE");
  // A number that has no register gives an empty text.
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + 40), "");
  EXPECT_EQ(text_of(CPU_INFO_FLAGS_TEXT), "SZAPC...");
}

TEST(I8085Protocol, InitRegistersTheCoreOfItsKind) {
  // The entry is emptied first, so the lookup below can only succeed if building a Machine
  // registers the core again.
  cpu_core_register(CPU_CORE_I8085, nullptr);
  Machine m;
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_I8085), &i8085_info);
}

TEST(I8085Protocol, RegistersInThePanelNumbering) {
  Machine m;
  const struct {
    int reg;
    int64_t set, back;
  } cases[] = {
      {I8085_PC, 0x1FFFF, 0xFFFF}, {I8085_SP, 0x8000, 0x8000}, {I8085_AF, 0x12FF, 0x12D7},  // bits 3, 5 read 0, bit 1 reads 1
      {I8085_BC, 0x3456, 0x3456},  {I8085_DE, 0x789A, 0x789A}, {I8085_HL, 0xBCDE, 0xBCDE},
  };
  for (const auto& c : cases) {
    // Values wider than the register are cut: 1FFFF written to PC reads back as FFFF.
    m.set(c.reg, c.set);
    EXPECT_EQ(m.reg(c.reg), c.back) << c.reg;
  }
  // The pairs and their bytes are the same registers.
  EXPECT_EQ(m.reg(I8085_A), 0x12);
  EXPECT_EQ(m.reg(I8085_B), 0x34);
  EXPECT_EQ(m.reg(I8085_C), 0x56);
  EXPECT_EQ(m.reg(I8085_L), 0xDE);
  // Writing D replaces only the high byte of the pair: DE goes from 789A to 119A.
  m.set(I8085_D, 0x11);
  EXPECT_EQ(m.reg(I8085_DE), 0x119A);
  EXPECT_EQ(cpu_get_int(&i8085_info, CPU_INFO_SP), 0x8000);
  cpu_set_int(&i8085_info, CPU_INFO_PC, 0x0345);
  EXPECT_EQ(cpu_get_int(&i8085_info, CPU_INFO_PC), 0x0345);
}

TEST(I8085Protocol, ContextCopiesCarryRegistersAndLines) {
  Machine m;
  m.set(I8085_BC, 0x4242);
  m.line(I8085_RST65_LINE, CPU_LINE_ASSERT);
  m.line(I8085_TRAP_LINE, CPU_LINE_ASSERT);
  const auto saved = m.context<i8085_context>();

  // Wiping the live state first proves that the values seen later come from the saved copy.
  cpu_clear_context(&i8085_info);
  EXPECT_EQ(m.reg(I8085_BC), 0);
  EXPECT_EQ(cpu_input_state(&i8085_info, I8085_RST65_LINE), 0);

  m.load_context(saved);
  EXPECT_EQ(m.reg(I8085_BC), 0x4242);
  EXPECT_EQ(cpu_input_state(&i8085_info, I8085_RST65_LINE), CPU_LINE_ASSERT);
  EXPECT_EQ(cpu_input_state(&i8085_info, I8085_TRAP_LINE), CPU_LINE_ASSERT);
}

// Interrupt acknowledge callback: it releases the line, then returns the opcode the core is to
// execute. The release drops a held line but leaves an asserted one up.
int release_and_restart_1(int line) {
  cpu_release_held_line(&i8085_info, line);
  return 0xCF;  // RST 1
}

TEST(I8085Protocol, HeldLineIsClearedByTheCallbackAndAnAssertedOneLeft) {
  for (int state : {CPU_LINE_HOLD, CPU_LINE_ASSERT}) {
    Machine m(0, &release_and_restart_1);
    m.load(0x0000, {0xFB, 0x00, 0x00});  // EI ; NOP ; NOP
    m.load(0x0008, {0x00});              // RST 1: NOP
    // The line is up before EI runs, so the request is already waiting, yet the NOP after EI must
    // still run before it is taken.
    m.line(I8085_INTR_LINE, state);
    m.step();  // EI
    m.step();  // NOP (the instruction after EI)
    m.step();  // INTR: RST 1, then its NOP
    // RST 1 jumps to 0008 and the one-byte NOP there moves PC on to 0009.
    EXPECT_EQ(m.reg(I8085_PC), 0x0009) << state;
    EXPECT_EQ(cpu_input_state(&i8085_info, I8085_INTR_LINE), state == CPU_LINE_HOLD ? 0 : 1) << state;
  }
}

TEST(I8085Protocol, ZeroedCounterEndsTheCallAfterThatInstruction) {
  Machine m;
  // Static, so that the lambda below can reach it without a capture.
  static int32_t* counter;
  counter = cpu_get_info(&i8085_info, CPU_INFO_CYCLE_COUNTER).icount;
  m.io.on_write = [](uint16_t, uint8_t) { *counter = 0; };
  m.load(0x0000, {0x00, 0xD3, 0x10, 0x00, 0x00});  // NOP ; OUT 10h ; NOP ; NOP
  const int run = m.run(1000);
  // The clocks thrown away by the zeroing count as spent, so the call still reports the full 1000
  // although only two instructions ran.
  EXPECT_GE(run, 1000);
  EXPECT_EQ(m.reg(I8085_PC), 0x0003);  // stopped right after OUT
}

}  // namespace

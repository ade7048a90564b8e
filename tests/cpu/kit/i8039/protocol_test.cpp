// The 8039 through the CPU-info protocol: facts and texts, registers in the
// panel's numbering, context copies, the INT line's states with the
// acknowledge callback, the cycle counter and registration at init.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/cpu/kit/i8039/harness.h"
#include "tests/cpu/kit/protocol_checks.h"

namespace {

using i8039_test::Machine;

// Checks the 8039 core from outside, through the entries of its info table. The tests drive it
// through a Machine (registers, RAM bytes, the line, single steps) and read the effect back either
// through the same Machine or through the cpu_ functions on i8039_info; both reach the same live
// state, so the two can be mixed. Anything that depends on the bank or the stack pointer needs the
// PSW written first. The last two tests load short programs to show what a callback can change
// while the core is executing.
std::string text_of(uint32_t code) { return kit_test::InfoText(&i8039_info, code); }

TEST(I8039Protocol, FactsAndTexts) {
  Machine m;
  const kit_test::InfoFact facts[] = {
      {CPU_INFO_CONTEXT_SIZE, sizeof(i8039_context)},
      {CPU_INFO_INPUT_LINES, 1},
      {CPU_INFO_ENDIANNESS, 0},
      {CPU_INFO_CLOCK_MULTIPLIER, 1},
      {CPU_INFO_CLOCK_DIVIDER, 15},
      {CPU_INFO_MIN_INSTR_BYTES, 1},
      {CPU_INFO_MAX_INSTR_BYTES, 2},
      {CPU_INFO_MIN_CYCLES, 1},
      {CPU_INFO_MAX_CYCLES, 2},
      {CPU_INFO_DATA_WIDTH + CPU_SPACE_PROGRAM, 8},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM, 12},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_IO, 9},
  };
  kit_test::ExpectFacts(&i8039_info, facts);
  kit_test::ExpectEntryPoints(&i8039_info);

  kit_test::ExpectNames(&i8039_info, "8039", "Intel MCS-48", "cpu/kit/i8039/i8039.cpp");

  m.set(I8039_PC, 0x123);
  m.set(I8039_A, 0x5A);
  // The written value lacks bit 3, which reads as 1, so the text below is AB (A3 | 08). Bit 4 is
  // clear, so bank 0 is selected and R3 is RAM byte 3.
  m.set(I8039_PSW, 0xA3);  // CY, F0, SP 3
  m.set(I8039_R0 + 3, 0x7E);
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + I8039_PC), "PC:123");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + I8039_A), "A:5A");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + I8039_PSW), "PSW:AB");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + I8039_R0 + 3), "R3:7E");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + 5), "");
  EXPECT_EQ(text_of(CPU_INFO_FLAGS_TEXT), "C.F...S3");
}

TEST(I8039Protocol, InitRegistersTheCoreOfItsKind) {
  // Emptying the entry first means the lookup below can succeed only if setting up the Machine
  // registers the core again, not because an earlier test left it there.
  cpu_core_register(CPU_CORE_I8039, nullptr);
  Machine m;
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_I8039), &i8039_info);
}

TEST(I8039Protocol, RegistersInThePanelNumbering) {
  Machine m;
  // Set register `reg` to `set`; it reads back as `back`, and RAM byte
  // `ram_at` (or -1) holds `ram`.
  const struct {
    const char* name;
    int psw_before;
    int reg;
    int64_t set, back;
    int ram_at;
    uint8_t ram;
  } cases[] = {
      {"PC keeps 12 bits", 0x08, I8039_PC, 0x1ABC, 0xABC, -1, 0},
      {"SP is PSW bits 0-2", 0xF8, I8039_SP, 0x0D, 5, -1, 0},
      {"PSW bit 3 reads 1", 0x08, I8039_PSW, 0x00, 0x08, -1, 0},
      {"A", 0x08, I8039_A, 0x1C5, 0xC5, -1, 0},
      {"R0 of bank 0", 0x08, I8039_R0, 0x11, 0x11, 0, 0x11},
      {"R7 of bank 0", 0x08, I8039_R7, 0x77, 0x77, 7, 0x77},
      {"R0 of bank 1", 0x18, I8039_R0, 0x81, 0x81, 24, 0x81},
      {"R7 of bank 1", 0x18, I8039_R7, 0x87, 0x87, 31, 0x87},
  };
  for (const auto& c : cases) {
    // PSW goes in before the register under test because its bit 4 picks the bank: with 0x18, R0
    // is RAM byte 24, with 0x08 it is byte 0. The SP case starts from 0xF8 and writes 0x0D, of
    // which three bits stay: 5.
    m.set(I8039_PSW, c.psw_before);
    m.set(c.reg, c.set);
    EXPECT_EQ(m.reg(c.reg), c.back) << c.name;
    if (c.ram_at >= 0) {
      EXPECT_EQ(m.ram(c.ram_at), c.ram) << c.name;
    }
  }
  m.set(I8039_PSW, 0xFF);
  EXPECT_EQ(m.reg(I8039_SP), 7);
  EXPECT_EQ(cpu_get_int(&i8039_info, CPU_INFO_SP), 7);
  cpu_set_int(&i8039_info, CPU_INFO_PC, 0x345);
  EXPECT_EQ(cpu_get_int(&i8039_info, CPU_INFO_PC), 0x345);
}

TEST(I8039Protocol, ContextCopiesCarryRegistersRamAndLines) {
  Machine m;
  m.set(I8039_A, 0x42);
  m.set(I8039_R0 + 2, 0x99);
  m.poke_ram(0x70, 0x5A);
  m.line(CPU_LINE_ASSERT);
  // A copy by value, taken while the line is asserted, so clearing the live context below leaves
  // it untouched.
  const i8039_context saved = m.context();

  cpu_clear_context(&i8039_info);
  EXPECT_EQ(m.reg(I8039_A), 0);
  EXPECT_EQ(cpu_input_state(&i8039_info, I8039_INT_LINE), 0);

  m.load_context(saved);
  EXPECT_EQ(m.reg(I8039_A), 0x42);
  EXPECT_EQ(m.reg(I8039_R0 + 2), 0x99);
  EXPECT_EQ(m.ram(0x70), 0x5A);
  EXPECT_EQ(cpu_input_state(&i8039_info, I8039_INT_LINE), CPU_LINE_ASSERT);
}

// Acknowledge callback that drops the line only if it was held, as a board's would.
int release_and_answer(int line) {
  cpu_release_held_line(&i8039_info, line);
  return 0x55;  // not a vector the 8039 uses
}

TEST(I8039Protocol, HeldLineIsClearedByTheCallbackAndAnAssertedOneLeft) {
  for (int state : {CPU_LINE_HOLD, CPU_LINE_ASSERT}) {
    Machine m(0, &release_and_answer);
    m.load(0x000, {0x05, 0x00, 0x00});  // EN I ; NOP ; NOP
    m.load(0x003, {0x00, 0x93});        // NOP ; RETR
    m.line(state);
    m.step();  // EN I
    // Entry goes to 003 whatever the callback answers, and the NOP there leaves PC at 004; without
    // the interrupt, the NOP at 001 would leave it at 002.
    m.step();  // the interrupt, then its NOP
    EXPECT_EQ(m.reg(I8039_PC), 0x004) << state;
    EXPECT_EQ(cpu_input_state(&i8039_info, I8039_INT_LINE), state == CPU_LINE_HOLD ? 0 : 1) << state;
  }
}

TEST(I8039Protocol, ZeroedCounterEndsTheCallAfterThatInstruction) {
  Machine m;
  int32_t* left = cpu_get_info(&i8039_info, CPU_INFO_CYCLE_COUNTER).icount;
  static int32_t* counter;
  // The lambda captures nothing, so it reaches the counter through this static pointer.
  counter = left;
  m.io.on_write = [](uint16_t, uint8_t) { *counter = 0; };
  m.load(0x000, {0x00, 0x00, 0x39, 0x00, 0x00});  // NOP ; NOP ; OUTL P1,A ; NOP ; NOP
  const int run = m.run(1000);
  // Only three instructions ran, yet the call reports its whole budget: cycles are counted as
  // budget minus what is left, and zeroing the counter makes the rest count as spent.
  EXPECT_GE(run, 1000);
  EXPECT_EQ(m.reg(I8039_PC), 0x003);  // stopped right after OUTL
}

}  // namespace

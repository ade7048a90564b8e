// The H8/3002 through the CPU-info protocol: facts and texts, the panel's
// register numbering, context copies, registration at init, input line
// codes, and the cycle counter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/cpu/kit/h8/harness.h"
#include "tests/cpu/kit/protocol_checks.h"

namespace {

using namespace h8_test;

std::string text_of(uint32_t code) { return kit_test::InfoText(&h8_3002_info, code); }

TEST(H8Protocol, FactsTextsAndEntries) {
  Machine m;
  const kit_test::InfoFact facts[] = {
      {CPU_INFO_CONTEXT_SIZE, static_cast<int64_t>(sizeof(h8_context))},
      {CPU_INFO_INPUT_LINES, 6},
      {CPU_INFO_ENDIANNESS, 1},
      {CPU_INFO_MIN_INSTR_BYTES, 2},
      {CPU_INFO_MAX_INSTR_BYTES, 10},
      {CPU_INFO_MIN_CYCLES, 2},
      {CPU_INFO_MAX_CYCLES, 24},
      {CPU_INFO_DATA_WIDTH + CPU_SPACE_PROGRAM, 16},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM, 24},
  };
  kit_test::ExpectFacts(&h8_3002_info, facts);
  kit_test::ExpectNames(&h8_3002_info, "H8/3002", "Hitachi H8/300H", "cpu/kit/h8/h8.cpp");
  kit_test::ExpectEntryPoints(&h8_3002_info);

  // Register codes count up from H8_ER0, so H8_ER0 + 2 is ER2.
  m.set(H8_ER0 + 2, 0x89ABCDEF);
  m.set(H8_PC, 0x12345678);  // 24 bits
  m.set(H8_CCR, 0x8D);
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + H8_ER0 + 2), "ER2:89ABCDEF");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + H8_PC), "PC:345678");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + H8_CCR), "CCR:8D");
  // H8_REG_COUNT is no register's code, so its text has to be empty.
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + H8_REG_COUNT), "");
  // 0x8D is 1000 1101: bits 7, 3, 2 and 0 show as I, N, Z and C, and each clear bit as a dot.
  EXPECT_EQ(text_of(CPU_INFO_FLAGS_TEXT), "I...NZ.C");
}

TEST(H8Protocol, RegistersInThePanelNumberingAndContextCopies) {
  Machine m;
  EXPECT_EQ(m.pc(), kStart);      // from the reset vector
  EXPECT_EQ(m.ccr() & 0x80, 0x80u);  // reset masks interrupts
  // A different value in each register exposes any mix-up in the numbering; ER7 gets 8 *
  // 0x11111111 = 0x88888888, which the SP query below must return.
  for (int n = 0; n < 8; ++n) m.set(H8_ER0 + n, 0x11111111u * static_cast<uint32_t>(n + 1));
  m.set(H8_PC, 0x00ABCDEF);
  m.set(H8_CCR, 0x05);
  const h8_context saved = m.context();
  EXPECT_EQ(saved.er[7], 0x88888888u);
  EXPECT_EQ(cpu_get_int(&h8_3002_info, CPU_INFO_SP), 0x88888888);
  EXPECT_EQ(cpu_get_int(&h8_3002_info, CPU_INFO_PC), 0xABCDEF);

  // Wiping the core first proves that the values read after load_context come from the saved copy.
  ASSERT_TRUE(cpu_clear_context(&h8_3002_info));
  EXPECT_EQ(m.er(3), 0u);
  m.load_context(saved);
  for (int n = 0; n < 8; ++n) EXPECT_EQ(m.er(n), 0x11111111u * static_cast<uint32_t>(n + 1));
  EXPECT_EQ(m.pc(), 0xABCDEFu);
  EXPECT_EQ(m.ccr(), 0x05u);
}

TEST(H8Protocol, InitRegistersTheCore) {
  // Emptying the entry first means the lookup can only succeed through what constructing Machine
  // does, not through a registration left by an earlier test.
  cpu_core_register(CPU_CORE_H8_3002, nullptr);
  Machine m;
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_H8_3002), &h8_3002_info);
}

TEST(H8Protocol, OnlyLinesZeroToFiveHaveAnEffect) {
  Machine m;
  for (int line = 0; line < 6; ++line) {
    m.line(line, CPU_LINE_ASSERT);
    EXPECT_EQ(cpu_input_state(&h8_3002_info, line), CPU_LINE_ASSERT);
    EXPECT_EQ(h8_register_r(0xFFFF16) & (1u << line), 1u << line) << "ISR flag of IRQ" << line;
  }
  // Lines and ISR flags are put back before the snapshot, so a difference found later can only
  // stem from the three writes that follow it.
  for (int line = 0; line < 6; ++line) m.line(line, CPU_LINE_CLEAR);
  h8_register_w(0xFFFF16, 0);
  const h8_context before = m.context();
  cpu_set_int(&h8_3002_info, 42, 3);  // what a board's timer does with line 13 or 17
  cpu_set_int(&h8_3002_info, 46, 3);
  cpu_set_int(&h8_3002_info, CPU_INFO_NMI_STATE, 1);
  const h8_context after = m.context();
  // This compares raw bytes, so a change in any field fails, even one without a register code.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(cpu_input_state(&h8_3002_info, 13), 0);
}

// Global because end_slice is installed as a plain function and can't carry a pointer of its own;
// it must be set before the run.
int32_t* g_counter;
void end_slice(uint32_t, uint32_t) { *g_counter = 0; }

TEST(H8Protocol, ZeroedCounterEndsTheCallAfterThatInstruction) {
  Machine m;
  g_counter = cpu_get_info(&h8_3002_info, CPU_INFO_CYCLE_COUNTER).icount;
  cpumem_install_write(0x4000, 0x4000, &end_slice);
  cpumem_finish_map();
  // NOP; MOV.B R0L,@0x4000:16; NOP; NOP
  m.load(kStart, {0x00, 0x00, 0x6A, 0x88, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00});
  // Zeroing the counter makes the slice count as used up, so run reports at least 1000 cycles
  // although only the 2-byte NOP and the 4-byte MOV.B ran, hence kStart + 6.
  EXPECT_GE(m.run(1000), 1000);
  EXPECT_EQ(m.pc(), kStart + 6);
}

}  // namespace

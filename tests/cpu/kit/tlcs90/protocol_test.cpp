// The TMP90840 through the CPU-info protocol: facts and texts, registers in
// the panel's numbering, context copies, the cycle counter and registration
// at init.
#include <gtest/gtest.h>

#include <string>

#include "tests/cpu/kit/protocol_checks.h"
#include "tests/cpu/kit/tlcs90/harness.h"

namespace {

using t90_test::Machine;

std::string text_of(uint32_t code) { return kit_test::InfoText(&tmp90840_info, code); }

TEST(T90Protocol, FactsAndTexts) {
  Machine m;
  const kit_test::InfoFact facts[] = {
      {CPU_INFO_CONTEXT_SIZE, sizeof(t90_context)},
      {CPU_INFO_INPUT_LINES, 3},
      {CPU_INFO_ENDIANNESS, 0},
      {CPU_INFO_CLOCK_DIVIDER, 2},
      {CPU_INFO_MIN_INSTR_BYTES, 1},
      {CPU_INFO_MAX_INSTR_BYTES, 6},
      {CPU_INFO_DATA_WIDTH + CPU_SPACE_PROGRAM, 8},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM, 16},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_IO, 0},
  };
  kit_test::ExpectFacts(&tmp90840_info, facts);
  kit_test::ExpectEntryPoints(&tmp90840_info);
  kit_test::ExpectNames(&tmp90840_info, "TMP90840", "Toshiba TLCS-90", "cpu/kit/tlcs90/tlcs90.cpp");
  // The low byte C5h is 1100 0101 in binary, so bits 7, 6, 2 and 0 give the S, Z, V and C of the
  // flags text below, and the high byte 12h is A.
  m.set(T90_AF, 0x12C5);
  m.set(T90_HL2, 0xBEEF);
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + T90_AF), "AF:12C5");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + T90_HL2), "HL':BEEF");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + T90_A), "A:12");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + 40), "");
  EXPECT_EQ(text_of(CPU_INFO_FLAGS_TEXT), "SZ...V.C");
}

TEST(T90Protocol, InitRegistersTheCoreOfItsKind) {
  // The entry is emptied first, so the lookup below can succeed only through the init that Machine
  // runs, not through one left by an earlier test.
  cpu_core_register(CPU_CORE_TMP90840, nullptr);
  Machine m;
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_TMP90840), &tmp90840_info);
}

TEST(T90Protocol, RegistersInThePanelNumberingAndTheirBytes) {
  Machine m;
  const struct {
    int reg;
    uint16_t value;
  } words[] = {{T90_BC, 0x0102}, {T90_DE, 0x0304}, {T90_HL, 0x0506}, {T90_IX, 0x0708}, {T90_IY, 0x090A},
               {T90_SP, 0x0B0C}, {T90_AF, 0x0D0E}, {T90_PC, 0x0F10}, {T90_BC2, 0x1112}, {T90_DE2, 0x1314},
               {T90_HL2, 0x1516}, {T90_AF2, 0x1718}};
  // Every register is written before the first is read back, and the values all differ, so two
  // numbers sharing storage would show up as a mismatch.
  for (const auto& w : words) m.set(w.reg, w.value);
  for (const auto& w : words) EXPECT_EQ(m.reg(w.reg), w.value) << w.reg;
  // The byte registers are halves of the pairs written above: AF = 0D0Eh gives A = 0Dh and F =
  // 0Eh.
  EXPECT_EQ(m.reg(T90_A), 0x0D);
  EXPECT_EQ(m.reg(T90_F), 0x0E);
  EXPECT_EQ(m.reg(T90_B), 0x01);
  EXPECT_EQ(m.reg(T90_L), 0x06);
  EXPECT_EQ(cpu_get_int(&tmp90840_info, CPU_INFO_PC), 0x0F10);
  EXPECT_EQ(cpu_get_int(&tmp90840_info, CPU_INFO_SP), 0x0B0C);
}

TEST(T90Protocol, ContextCopiesCarryRegistersLinesAndOnChipRegisters) {
  Machine m;
  m.set(T90_DE2, 0x4242);
  m.line(T90_INT1_LINE, CPU_LINE_ASSERT);
  t90_internal_registers_w(0x26, 0x5A);
  const auto saved = m.context<t90_context>();
  cpu_clear_context(&tmp90840_info);
  // The zeros show that the clear reached both the registers and the on-chip registers, so the
  // values checked after the load can only come from the saved copy.
  EXPECT_EQ(m.reg(T90_DE2), 0);
  EXPECT_EQ(t90_internal_registers_r(0x26), 0);
  m.load_context(saved);
  EXPECT_EQ(m.reg(T90_DE2), 0x4242);
  EXPECT_EQ(cpu_input_state(&tmp90840_info, T90_INT1_LINE), CPU_LINE_ASSERT);
  EXPECT_EQ(t90_internal_registers_r(0x26), 0x5A);
}

TEST(T90Protocol, ZeroedCounterEndsTheCallAfterThatInstruction) {
  Machine m;
  // Static, so that the write handler can reach it without a capture and still convert to a plain
  // function pointer; it is assigned separately to be fresh on each run.
  static int32_t* counter;
  counter = cpu_get_info(&tmp90840_info, CPU_INFO_CYCLE_COUNTER).icount;
  cpumem_install_write(0x8000, 0x8000, [](uint32_t, uint32_t) { *counter = 0; });
  cpumem_finish_map();
  m.load(0x0000, {0x00, 0xEB, 0x00, 0x80, 0x26, 0x00, 0x00});  // NOP ; LD (8000h),A ; NOP ; NOP
  const int run = m.run(1000);
  EXPECT_GE(run, 1000);
  // The NOP takes 0000h and the four-byte LD 0001h to 0004h, so PC = 0005h means neither later NOP
  // ran, although the call reports its full 1000 states as spent.
  EXPECT_EQ(m.reg(T90_PC), 0x0005);
}

}  // namespace

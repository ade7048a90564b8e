// The MN10200 through the CPU-info protocol: facts and texts, the panel's
// register numbering, context copies, the board's start-up, registration
// and the cycle counter.
#include <gtest/gtest.h>

#include <string>

#include "tests/cpu/kit/mn10200/harness.h"
#include "tests/cpu/kit/protocol_checks.h"

namespace {

using namespace mn10200_test;

std::string text_of(uint32_t code) { return kit_test::InfoText(&mn10200_info, code); }

TEST(MN10200Protocol, FactsTextsAndEntries) {
  Machine m;
  const kit_test::InfoFact facts[] = {
      {CPU_INFO_CONTEXT_SIZE, static_cast<int64_t>(sizeof(mn10200_context))},
      {CPU_INFO_INPUT_LINES, 4},
      {CPU_INFO_ENDIANNESS, 0},
      {CPU_INFO_MIN_INSTR_BYTES, 1},
      {CPU_INFO_MAX_INSTR_BYTES, 7},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM, 24},
  };
  kit_test::ExpectFacts(&mn10200_info, facts);
  kit_test::ExpectNames(&mn10200_info, "MN10200", "Panasonic MN10200", "cpu/kit/mn10200/mn10200.cpp");
  kit_test::ExpectEntryPoints(&mn10200_info);

  m.set(MN10200_D0 + 1, 0x12ABCDEF);  // 24 bits kept
  m.set(MN10200_PSW, 0x0F85);
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + MN10200_D0 + 1), "D1:ABCDEF");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + MN10200_PSW), "PSW:0F85");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + MN10200_IAGR), "IAGR:00");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + MN10200_REG_COUNT), "");
  // The text has one place per bit of the low PSW byte, bit 7 first, with a dot for a clear bit:
  // 0x85 is 1000 0101, so letters stand at bits 7, 2 and 0.
  EXPECT_EQ(text_of(CPU_INFO_FLAGS_TEXT), "v....C.Z");  // VX, C, Z
}

TEST(MN10200Protocol, RegistersInThePanelNumberingAndContextCopies) {
  Machine m;
  // Each row pairs a value to write with the one that must read back: PC and D3 keep 24 bits and
  // MDR 16, so 0x1BEEF returns as 0xBEEF.
  const struct {
    int reg;
    int64_t set, back;
  } regs[] = {
      {MN10200_PC, 0x1234567, 0x234567}, {MN10200_PSW, 0x1F0F, 0x1F0F}, {MN10200_MDR, 0x1BEEF, 0xBEEF},
      {MN10200_D0, 0x010203, 0x010203},  {MN10200_D0 + 3, 0xFFFFFFF, 0xFFFFFF}, {MN10200_A0, 0x400000, 0x400000},
      {MN10200_A0 + 3, 0x41FFFC, 0x41FFFC}, {MN10200_NMICR, 0x01, 0x01}, {MN10200_IAGR, 0x10, 0x10},
  };
  // All writes come before the first read, so a write that disturbs another row's register fails
  // too.
  for (const auto& r : regs) m.set(r.reg, r.set);
  for (const auto& r : regs) EXPECT_EQ(m.reg(r.reg), r.back) << r.reg;
  EXPECT_EQ(cpu_get_int(&mn10200_info, CPU_INFO_SP), 0x41FFFC);
  // The copy has to be taken before the clear; loading it back must then restore every row, not
  // just D0.
  const mn10200_context saved = m.context<mn10200_context>();
  ASSERT_TRUE(cpu_clear_context(&mn10200_info));
  EXPECT_EQ(m.d(0), 0u);
  m.load_context(saved);
  for (const auto& r : regs) EXPECT_EQ(m.reg(r.reg), r.back) << r.reg;
}

TEST(MN10200Protocol, AllZeroContextInitWithAClockAndResetStartAtTheResetAddress) {
  // Null is registered before the machine is built, and the lookup after it expects the core's own
  // info function, so this order matters.
  cpu_core_register(CPU_CORE_MN10200, nullptr);
  Machine m;  // zero context, init(0, 12500000, null, null), reset
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_MN10200), &mn10200_info);
  EXPECT_EQ(m.pc(), 0x080000u);
  EXPECT_EQ(m.psw(), 0u) << "interrupts disabled";
  m.load(0x080000, {0xF8, 0x34, 0x12, 0xEA, 0xFE});  // MOV 0x1234,D0 ; BRA $
  EXPECT_GE(m.run(100), 100);
  EXPECT_EQ(m.d(0), 0x1234u);
  EXPECT_EQ(m.pc(), 0x080003u);
}

// The write handler gets only an address and a value, so the test hands it the core's cycle
// counter through this global, set before the run.
int32_t* g_counter;
void end_slice(uint32_t, uint32_t) { *g_counter = 0; }

// The MOV takes five bytes and the MOVB one, so the PC stops at kProgram + 6, on the first NOP.
// The call still reports at least 1000 cycles, because a zeroed counter reads as a slice fully
// used.
TEST(MN10200Protocol, ZeroedCounterEndsTheCallAfterThatInstruction) {
  Machine m;
  g_counter = cpu_get_info(&mn10200_info, CPU_INFO_CYCLE_COUNTER).icount;
  cpumem_install_write(0x410000, 0x410000, &end_slice);
  cpumem_finish_map();
  // MOV 0x410000,A0 ; MOVB D0,(A0) ; NOP ; NOP
  m.load(kProgram, {0xF4, 0x74, 0x00, 0x00, 0x41, 0x10, 0xF6, 0xF6});
  EXPECT_GE(m.run(1000), 1000);
  EXPECT_EQ(m.pc(), kProgram + 6);
}

}  // namespace

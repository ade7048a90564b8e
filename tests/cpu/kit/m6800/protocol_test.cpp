// The 6800-family variants through the CPU-info protocol: facts and texts,
// registers in the panel's numbering, context copies, registration at init,
// the acknowledge callback with a held and an asserted line, and the cycle
// counter.
#include <gtest/gtest.h>

#include <string>

#include "tests/cpu/kit/m6800/harness.h"
#include "tests/cpu/kit/protocol_checks.h"

namespace {

using namespace m6800_test;

using kit_test::InfoText;

// Checks four processor variants through the generic CPU-info calls rather than through their
// opcode behaviour. A Machine is built on a variant's info function, then registers, lines and
// contexts are written through it and read back by a second route such as a text, a generic query
// or the context struct. Processor state sits behind the info function, so two Machines on
// different variants must not disturb one another. The last two tests run callbacks from inside
// the core, and those reach the processor through a fixed info function or a file-level pointer.
TEST(M6800Protocol, FactsAndTextsOfEachVariant) {
  const struct {
    cpu_info_fn info;
    const char* name;
    const char* family;
    int min_cycles, divider, lines;
    bool internal_map;
  } cases[] = {
      {&m6800_info, "6800", "Motorola 6800", 2, 1, 1, false},
      {&m6801_info, "6801", "Motorola 6801", 2, 4, 2, true},
      {&m6803_info, "6803", "Motorola 6803", 2, 4, 2, true},
      {&hd63701_info, "HD63701", "Hitachi HD63701", 1, 4, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(c.info);
    kit_test::ExpectNames(c.info, c.name, c.family, "cpu/kit/m6800/m6800.cpp");
    // One context struct serves the four variants, so they must report the same size.
    EXPECT_EQ(cpu_get_int(c.info, CPU_INFO_CONTEXT_SIZE), static_cast<int64_t>(sizeof(m6800_context)));
    EXPECT_EQ(cpu_get_int(c.info, CPU_INFO_ENDIANNESS), 1);
    EXPECT_EQ(cpu_get_int(c.info, CPU_INFO_INPUT_LINES), c.lines);
    EXPECT_EQ(cpu_get_int(c.info, CPU_INFO_CLOCK_DIVIDER), c.divider);
    EXPECT_EQ(cpu_get_int(c.info, CPU_INFO_MIN_CYCLES), c.min_cycles);
    EXPECT_EQ(cpu_get_int(c.info, CPU_INFO_MAX_CYCLES), 12);
    EXPECT_EQ(cpu_get_int(c.info, CPU_INFO_MAX_INSTR_BYTES), 3);
    EXPECT_EQ(cpu_get_int(c.info, CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM), 16);
    // Presence alone is compared: the plain 6800 must answer null here, the other three a map.
    EXPECT_EQ(cpu_get_info(c.info, CPU_INFO_INTERNAL_MAP).internal_map != nullptr, c.internal_map);
    kit_test::ExpectEntryPoints(c.info);
    EXPECT_NE(cpu_get_info(c.info, CPU_INFO_CYCLE_TABLE).p, nullptr);

    m.set(M6800_PC, 0xC123);
    m.set(M6800_S, 0x01FF);
    m.set(M6800_A, 0x5A);
    m.set(M6800_B, 0xA5);
    m.set(M6800_X, 0x8001);
    m.set(M6800_CC, 0x29);  // H, N, C
    EXPECT_EQ(InfoText(c.info, CPU_INFO_REGISTER_TEXT + M6800_PC), "PC:C123");
    EXPECT_EQ(InfoText(c.info, CPU_INFO_REGISTER_TEXT + M6800_S), "S:01FF");
    EXPECT_EQ(InfoText(c.info, CPU_INFO_REGISTER_TEXT + M6800_A), "A:5A");
    EXPECT_EQ(InfoText(c.info, CPU_INFO_REGISTER_TEXT + M6800_B), "B:A5");
    EXPECT_EQ(InfoText(c.info, CPU_INFO_REGISTER_TEXT + M6800_X), "X:8001");
    // Bits 6 and 7 read as 1, so the 0x29 written above comes back as 0x29 | 0xC0 = 0xE9.
    EXPECT_EQ(InfoText(c.info, CPU_INFO_REGISTER_TEXT + M6800_CC), "CC:E9");
    EXPECT_EQ(InfoText(c.info, CPU_INFO_REGISTER_TEXT + 7), "");
    // The two high bits show as dots although they read as 1; letters appear for H, N and C alone.
    EXPECT_EQ(InfoText(c.info, CPU_INFO_FLAGS_TEXT), "..H.N..C");
  }
}

TEST(M6800Protocol, RegistersInThePanelNumbering) {
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    Machine m(v.info);
    // Values wider than the register must be cut to its width: 0x1FEDC becomes 0xFEDC in PC and
    // 0x1C3 becomes 0xC3 in A.
    const struct {
      int reg;
      int64_t set, back;
    } regs[] = {
        {M6800_PC, 0x1FEDC, 0xFEDC}, {M6800_S, 0x0100, 0x0100}, {M6800_A, 0x1C3, 0xC3},
        {M6800_B, 0x3C, 0x3C},       {M6800_X, 0xBEEF, 0xBEEF}, {M6800_CC, 0x05, 0xC5},  // bits 6-7 read 1
    };
    // The whole set is written before the first read, so a write that spilled into a neighbouring
    // register would show up below.
    for (const auto& r : regs) m.set(r.reg, r.set);
    for (const auto& r : regs) EXPECT_EQ(m.reg(r.reg), r.back) << r.reg;
    const m6800_context c = m.context();
    EXPECT_EQ(c.pc, 0xFEDC);
    EXPECT_EQ(c.x, 0xBEEF);
    EXPECT_EQ(cpu_get_int(v.info, CPU_INFO_PC), 0xFEDC);
    EXPECT_EQ(cpu_get_int(v.info, CPU_INFO_SP), 0x0100);
  }
}

TEST(M6800Protocol, InitRegistersTheVariantAsTheFamilysCore) {
  for (const Variant& v : variants) {
    // The variants share one family slot. Emptying it first means the entry found afterwards was
    // put there by building this Machine and is not left over from the previous variant.
    cpu_core_register(CPU_CORE_M6800, nullptr);
    Machine m(v.info);
    EXPECT_EQ(cpu_core_lookup(CPU_CORE_M6800), v.info) << v.name;
  }
}

TEST(M6800Protocol, ContextCopiesKeepTheVariant) {
  Machine m(&hd63701_info);
  m.set(M6800_A, 0x42);
  m.set(M6800_X, 0x1234);
  m.line(M6800_IRQ_LINE, CPU_LINE_ASSERT);  // masked after reset
  // Taken while the masked IRQ is still pending, so the copy has to carry the line state as well
  // as the registers.
  const m6800_context saved = m.context();
  EXPECT_EQ(saved.variant, M6800_VARIANT_HD63701);

  ASSERT_TRUE(cpu_clear_context(&hd63701_info));
  EXPECT_EQ(m.reg(M6800_A), 0);
  EXPECT_EQ(m.context().variant, M6800_VARIANT_HD63701);  // a cleared context is still an HD63701

  // Restoring must bring back the asserted line too, without a new call to m.line.
  m.load_context(saved);
  EXPECT_EQ(m.reg(M6800_A), 0x42);
  EXPECT_EQ(m.reg(M6800_X), 0x1234);
  EXPECT_EQ(cpu_input_state(&hd63701_info, M6800_IRQ_LINE), CPU_LINE_ASSERT);

  // Each variant keeps its own context: the 6803's is untouched.
  Machine other(&m6803_info);
  other.set(M6800_A, 0x99);
  EXPECT_EQ(m.reg(M6800_A), 0x42);
}

// Acknowledge callback. It names the 6803 directly, so it suits only a Machine built on
// m6803_info.
int release_held(int line) {
  cpu_release_held_line(&m6803_info, line);
  return 0x7E;  // the vector comes from 0xFFF8 whatever the board answers
}

TEST(M6800Protocol, HeldIrqIsClearedByTheCallbackAndAnAssertedOneLeft) {
  for (int state : {CPU_LINE_HOLD, CPU_LINE_ASSERT}) {
    Machine m(&m6803_info, 0, &release_held);
    m.poke16(0xFFF8, 0x3000);
    m.set(M6800_S, 0x0F00);
    // Clears the interrupt mask. Vector, stack and mask must be in place before the line is
    // raised, because PC is checked straight after m.line with no run call in between.
    m.set(M6800_CC, 0);
    m.line(M6800_IRQ_LINE, state);
    EXPECT_EQ(m.reg(M6800_PC), 0x3000) << state;
    EXPECT_EQ(cpu_input_state(&m6803_info, M6800_IRQ_LINE), state == CPU_LINE_HOLD ? 0 : 1) << state;
  }
}

// The write handler gets no pointer to the processor, so the counter's address is passed through
// this global. It must be set for the current variant before the run.
int32_t* g_counter;
void end_slice(uint32_t, uint32_t) { *g_counter = 0; }

TEST(M6800Protocol, ZeroedCounterEndsTheCallAfterThatInstruction) {
  for (const Variant& v : variants) {
    Machine m(v.info);
    g_counter = cpu_get_info(v.info, CPU_INFO_CYCLE_COUNTER).icount;
    cpumem_install_write(0x4000, 0x4000, &end_slice);
    cpumem_finish_map();
    m.load(0x1000, {0x01, 0xB7, 0x40, 0x00, 0x01, 0x01});  // NOP ; STAA $4000 ; NOP ; NOP
    // Only the NOP and the store execute, yet the result must cover the full budget: cycles
    // dropped by zeroing the counter count as spent.
    EXPECT_GE(m.run(1000), 1000) << v.name;
    // The NOP takes one byte and the STAA three, so 0x1000 + 1 + 3 = 0x1004, the first NOP that
    // must not run.
    EXPECT_EQ(m.reg(M6800_PC), 0x1004) << v.name;
  }
}

}  // namespace

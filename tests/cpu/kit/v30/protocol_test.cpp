// The CPU-info protocol of the five variants, the input lines and the bus as
// boards use them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/cpu/kit/protocol_checks.h"
#include "tests/cpu/kit/v30/harness.h"

namespace {

using v30_test::CODE;
using v30_test::Machine;

using kit_test::InfoText;

struct Variant {
  const char* name;
  cpu_info_fn info;
  cpu_core_kind kind;
  int data_width;
  bool linear_pc;  // register 0
};

const Variant kVariants[] = {
    {"V20", v20_info, CPU_CORE_V30, 8, false},  {"V30", v30_info, CPU_CORE_V30, 16, false},
    {"V33", v33_info, CPU_CORE_V30, 16, false}, {"V25", v25_info, CPU_CORE_V25, 8, true},
    {"V35", v35_info, CPU_CORE_V25, 16, true},
};

TEST(V30Protocol, FactsAndTextsPerVariant) {
  for (const Variant& k : kVariants) {
    SCOPED_TRACE(k.name);
    Machine m(k.info);
    EXPECT_EQ(cpu_core_lookup(k.kind), k.info);
    EXPECT_EQ(InfoText(k.info, CPU_INFO_NAME), k.name);
    EXPECT_EQ(InfoText(k.info, CPU_INFO_FAMILY), "NEC V-series");
    EXPECT_EQ(cpu_get_int(k.info, CPU_INFO_CONTEXT_SIZE), static_cast<int64_t>(sizeof(v30_context)));
    EXPECT_EQ(cpu_get_int(k.info, CPU_INFO_ENDIANNESS), 0);
    EXPECT_EQ(cpu_get_int(k.info, CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM), 20);
    EXPECT_EQ(cpu_get_int(k.info, CPU_INFO_DATA_WIDTH + CPU_SPACE_PROGRAM), k.data_width);
    EXPECT_EQ(cpu_get_int(k.info, CPU_INFO_INPUT_LINES), 1);
    EXPECT_NE(cpu_get_info(k.info, CPU_INFO_CYCLE_COUNTER).icount, nullptr);
    m.set(V30_PC, 0x1234);
    EXPECT_EQ(InfoText(k.info, CPU_INFO_REGISTER_TEXT + V30_PC), "PC:1234");
    EXPECT_EQ(InfoText(k.info, CPU_INFO_REGISTER_TEXT + V30_DS0), "DS0:0000");
  }
}

// Registers 1-14 in the panel's numbering; PSW keeps its fixed bits.
TEST(V30Protocol, RegistersRoundTripInTheirNumbering) {
  for (const Variant& k : kVariants) {
    SCOPED_TRACE(k.name);
    Machine m(k.info);
    for (int n = V30_PC; n <= V30_DS0; ++n) {
      if (n == V30_PSW) continue;
      m.set(n, 0x1100 + n);
    }
    for (int n = V30_PC; n <= V30_DS0; ++n) {
      if (n != V30_PSW) {
        EXPECT_EQ(m.reg(n), 0x1100 + n) << n;
      }
    }
    m.set(V30_PSW, 0x0ED5);  // V DIR BRK S Z AC P CY, IE clear (bank 0 on the V25)
    EXPECT_EQ(m.reg(V30_PSW) & 0x0FFF, 0x0ED7);
    EXPECT_EQ(m.reg(V30_PS), 0x110C);
    if (k.linear_pc) {
      EXPECT_EQ(m.reg(V25_LINEAR_PC), 0x110C * 16 + 0x1101);
      m.set(V25_LINEAR_PC, 0xA0175);
      EXPECT_EQ(m.reg(V30_PS), 0xA017);
      EXPECT_EQ(m.reg(V30_PC), 0x0005);
    } else {
      EXPECT_EQ(m.reg(V25_LINEAR_PC), 0);
    }
  }
}

TEST(V30Protocol, ResetStartsAtFFFF0) {
  for (const Variant& k : kVariants) {
    SCOPED_TRACE(k.name);
    Machine m(k.info);
    m.load(0xFFFF0, {0xEA, 0x00, 0x00, 0x40, 0x00});  // JMP 0040:0000
    m.load(CODE, {0xB8, 0x34, 0x12, 0xF4});          // MOV AW,1234h; HALT
    m.reset();
    EXPECT_EQ(m.reg(V30_PS), 0xFFFF);
    EXPECT_EQ(m.reg(V30_PC), 0);
    m.run(100);
    EXPECT_EQ(m.reg(V30_AW), 0x1234);
  }
}

TEST(V30Protocol, ContextsCopyOutAndIn) {
  Machine m(v30_info);
  m.set(V30_AW, 0xAAAA);
  const std::vector<uint8_t> saved = m.save_context();
  m.set(V30_AW, 0x5555);
  cpu_get_info(v30_info, CPU_INFO_SET_CONTEXT).set_context(saved.data());
  EXPECT_EQ(m.reg(V30_AW), 0xAAAA);
  // A cleared context still runs as its variant.
  std::vector<uint8_t> zero(saved.size(), 0);
  cpu_get_info(v20_info, CPU_INFO_SET_CONTEXT).set_context(zero.data());
  EXPECT_EQ(m.context<v30_context>().variant, V30_VARIANT_V30);
  v30_context v20{};
  cpu_get_info(v20_info, CPU_INFO_GET_CONTEXT).get_context(&v20);
  EXPECT_EQ(v20.variant, V30_VARIANT_V20);
}

int g_vector = 0;
int g_acks = 0;
int ack(int line) {
  ++g_acks;
  cpu_release_held_line(v30_info, line);
  return g_vector;
}

// INT is a level taken between instructions while IE is set; the callback's
// answer is the vector number; a held line is released by the callback.
TEST(V30Protocol, IntLineTakesTheCallbacksVector) {
  Machine m(v30_info, &ack);
  m.vector(0x18, 0x0200, 0x0000);
  m.vector(0x19, 0x0300, 0x0000);
  m.load(0x02000, {0xF4});
  m.load(0x03000, {0xF4});
  m.load(CODE, {0x90, 0x90, 0xFB, 0x90, 0x90, 0xF4});  // NOP NOP EI NOP NOP
  g_vector = 0x19;
  g_acks = 0;
  m.line(V30_INT_LINE, CPU_LINE_ASSERT);
  m.step();
  m.step();
  EXPECT_EQ(g_acks, 0);  // IE clear
  m.step();             // EI: one more instruction before the interrupt
  EXPECT_EQ(g_acks, 0);
  m.step();
  EXPECT_EQ(m.reg(V30_PC), 4);
  m.step();
  EXPECT_EQ(g_acks, 1);
  EXPECT_EQ(m.reg(V30_PS), 0x0300);
  EXPECT_EQ(m.peek16(0x7FFA), 4);
  EXPECT_EQ(cpu_input_state(v30_info, V30_INT_LINE), CPU_LINE_ASSERT);  // a level stays

  Machine h(v30_info, &ack);
  h.vector(0x18, 0x0200, 0x0000);
  h.load(0x02000, {0xFB, 0x90, 0x90, 0xF4});
  h.load(CODE, {0xFB, 0x90, 0x90, 0xF4});
  g_vector = 0x18;
  g_acks = 0;
  h.line(V30_INT_LINE, CPU_LINE_HOLD);
  h.run(200);
  EXPECT_EQ(g_acks, 1);  // taken once, though the handler enables again
  EXPECT_EQ(cpu_input_state(v30_info, V30_INT_LINE), CPU_LINE_CLEAR);
  EXPECT_EQ(h.reg(V30_PS), 0x0200);
}

TEST(V30Protocol, NmiOnItsRisingEdge) {
  Machine m(v30_info);
  m.vector(2, 0x0200, 0x0000);
  m.load(0x02000, {0xFE, 0x06, 0x00, 0x30, 0xCF});  // INC byte [3000h]; RETI
  m.load(CODE, {0xEB, 0xFE});                        // BR $
  m.set(V30_DS0, 0);
  m.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  m.run(500);
  EXPECT_EQ(m.mem[0x3000], 1);  // once, though the line stays asserted
  EXPECT_EQ(m.reg(V30_PS), 0x0040);
  EXPECT_EQ(m.reg(V30_SP), 0x8000);
  m.line(CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
  m.run(500);
  m.line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);
  m.run(500);
  EXPECT_EQ(m.mem[0x3000], 2);
}

int32_t* g_counter = nullptr;
uint32_t stop_read(uint32_t) {
  *g_counter = 0;
  return 0x42;
}

// A handler that sets the counter to 0 ends the call after that instruction;
// the call still answers at least the request.
TEST(V30Protocol, HandlerEndsTheCallThroughTheCounter) {
  for (const Variant& k : kVariants) {
    SCOPED_TRACE(k.name);
    Machine m(k.info);
    cpumem_install_read(0x50000, 0x50FFF, &stop_read);
    cpumem_finish_map();
    g_counter = cpu_get_info(k.info, CPU_INFO_CYCLE_COUNTER).icount;
    m.load(CODE, {0x90, 0xA0, 0x00, 0x00, 0x90, 0x90});  // NOP; MOV AL,[0]; NOP
    m.set(V30_DS0, 0x5000);
    EXPECT_GE(m.run(10000), 10000);
    EXPECT_EQ(m.reg(V30_PC), 4);
    EXPECT_EQ(m.reg(V30_AW) & 0xFF, 0x42);
  }
}

std::vector<std::pair<uint32_t, int>> g_accesses;  // address, width
uint32_t record_byte(uint32_t a) {
  g_accesses.push_back({a, 1});
  return a & 0xFF;
}
uint32_t record_word(uint32_t a) {
  g_accesses.push_back({a, 2});
  return 0xBEEF;
}

// An even word goes to the word handler whole; an odd one, and one crossing
// into the next 4 KB page, as two bytes.
TEST(V30Protocol, WordsReachTheBusWholeOrAsBytes) {
  const struct {
    uint16_t offset;
    std::vector<std::pair<uint32_t, int>> accesses;
    uint16_t value;
  } cases[] = {
      {0x8044, {{0xA8044, 2}}, 0xBEEF},
      {0x8045, {{0xA8045, 1}, {0xA8046, 1}}, 0x4645},
      {0x7FFF, {{0xA7FFF, 1}, {0xA8000, 1}}, 0x00FF},
  };
  for (const auto& k : cases) {
    Machine m(v30_info);
    cpumem_install_read8(0xA7000, 0xA8FFF, &record_byte);
    cpumem_install_read16(0xA7000, 0xA8FFF, &record_word);
    cpumem_finish_map();
    m.load(CODE, {0xA1, static_cast<uint8_t>(k.offset), static_cast<uint8_t>(k.offset >> 8), 0xF4});
    m.set(V30_DS0, 0xA000);
    g_accesses.clear();
    m.run_to_halt();
    EXPECT_EQ(g_accesses, k.accesses) << std::hex << k.offset;
    EXPECT_EQ(m.reg(V30_AW), k.value);
  }
}

}  // namespace

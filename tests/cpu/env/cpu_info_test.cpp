/*
 * Drives the helpers of the CPU info protocol against a fake processor whose state sits in one
 * global, so a test can set or inspect it without going through the protocol. Helpers reach it by
 * way of fake_info, which answers queries and hands out the setter, the execute loop and the
 * context functions. The fixture registers that one entry as both the Z80 and the M68000 core,
 * because helpers such as z80_irq_ack_clear take no entry and have to look it up. Opcode fetches
 * go through the cpumem slot selected at that moment.
 */
#include "cpu/env/cpu_info.h"

#include "cpu/env/cpumem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A tiny processor that speaks the info protocol: input lines, one register,
// a cycle counter, and an execute loop that takes a pending interrupt on line
// 0 by calling the acknowledge callback, the way a kit core does.
struct fake_core {
  // The size must agree with the limit of 40 in the range checks of fake_set_info and fake_info,
  // which index this array directly.
  int lines[40] = {};
  std::vector<std::pair<int, int>> line_log;  // (line, state) in set order
  int64_t pc = 0;
  int32_t icount = 0;
  cpu_irq_callback ack = nullptr;
  int taken_vectors = 0;
  int last_vector = -1;
  uint8_t last_fetch = 0;
};
fake_core fake;

void fake_set_info(uint32_t code, const cpu_info_value* v) {
  // The line number is the distance from the base code, so CPU_INFO_INPUT_STATE + 4 sets lines[4].
  if (code >= CPU_INFO_INPUT_STATE && code < CPU_INFO_INPUT_STATE + 40) {
    const int line = static_cast<int>(code - CPU_INFO_INPUT_STATE);
    fake.lines[line] = static_cast<int>(v->i);
    // Only sets made through the protocol are logged. Tests that write fake.lines directly leave
    // no entry, so an empty log proves that a helper set nothing.
    fake.line_log.emplace_back(line, static_cast<int>(v->i));
  } else if (code == CPU_INFO_PC || code == CPU_INFO_REGISTER + 1) {
    fake.pc = v->i;
  } else if (code == CPU_INFO_IRQ_CALLBACK) {
    fake.ack = v->irq_callback;
  }
}

int fake_execute(int cycles) {
  fake.icount = cycles;
  // A step costs 4 cycles and is never cut short: a budget of 16 gives four steps, while 10 gives
  // three and leaves the counter at -2, so 12 is returned.
  while (fake.icount > 0) {
    // The line is sampled before each fetch and the loop never clears it. Unless the callback does
    // so, the interrupt is taken again at the next step.
    if (fake.lines[0] != CPU_LINE_CLEAR && fake.ack) {
      fake.last_vector = fake.ack(0);
      ++fake.taken_vectors;
    }
    fake.last_fetch = cpumem_fetch_opcode8(static_cast<uint32_t>(fake.pc++));
    fake.icount -= 4;
  }
  return cycles - fake.icount;
}

// The context is the program counter.
void fake_get_context(void* destination) { std::memcpy(destination, &fake.pc, sizeof(fake.pc)); }
// Copies as many bytes as the answer to CPU_INFO_CONTEXT_SIZE promises; pc, that answer and both
// copy functions have to change together.
void fake_set_context(const void* source) { std::memcpy(&fake.pc, source, sizeof(fake.pc)); }

void fake_info(uint32_t code, cpu_info_value* v) {
  if (code >= CPU_INFO_INPUT_STATE && code < CPU_INFO_INPUT_STATE + 40) {
    v->i = fake.lines[code - CPU_INFO_INPUT_STATE];
    return;
  }
  switch (code) {
    case CPU_INFO_CONTEXT_SIZE: v->i = sizeof(int64_t); break;
    case CPU_INFO_PC:
    case CPU_INFO_REGISTER + 1: v->i = fake.pc; break;
    case CPU_INFO_SET_INFO: v->set_info = fake_set_info; break;
    case CPU_INFO_EXECUTE: v->execute = fake_execute; break;
    case CPU_INFO_GET_CONTEXT: v->get_context = fake_get_context; break;
    case CPU_INFO_SET_CONTEXT: v->set_context = fake_set_context; break;
    // Hands out the address of the live counter, not its value, so the caller can follow it while
    // the core runs.
    case CPU_INFO_CYCLE_COUNTER: v->icount = &fake.icount; break;
    case CPU_INFO_NAME: cpu_info_copy_text(v, "Fake"); break;
    default: break;  // unknown codes leave the cell untouched
  }
}

// The acknowledge callback of a board that raises line 0 with hold.
int board_ack(int line) {
  cpu_release_held_line(fake_info, line);
  return 0x38;
}

class CpuInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slot is chosen before the bus is set, since the bus function works on the selected slot.
    // The test with two processors ends on slot 1, so the choice can't be left to the previous
    // test.
    cpumem_select_cpu(0);
    cpumem_set_bus16_le();
    // Drops the lines, the log and the acknowledge callback of the previous test.
    fake = fake_core{};
    cpu_core_register(CPU_CORE_Z80, fake_info);
    cpu_core_register(CPU_CORE_M68000, fake_info);
  }
  void TearDown() override {
    cpu_core_register(CPU_CORE_Z80, nullptr);
    cpu_core_register(CPU_CORE_M68000, nullptr);
  }
};

// Compares against literal numbers, so inserting or moving a code fails here even when every user
// of the names still compiles.
TEST_F(CpuInfo, CodesKeepTheirNumbers) {
  struct {
    uint32_t code;
    uint32_t number;
  } cases[] = {
      {CPU_INFO_CONTEXT_SIZE, 0},        {CPU_INFO_INPUT_LINES, 1},         {CPU_INFO_DEFAULT_IRQ_VECTOR, 3},
      {CPU_INFO_ENDIANNESS, 4},          {CPU_INFO_CLOCK_DIVIDER, 6},       {CPU_INFO_MAX_CYCLES, 10},
      {CPU_INFO_DATA_WIDTH + CPU_SPACE_IO, 13}, {CPU_INFO_ADDR_WIDTH, 14}, {CPU_INFO_ADDR_SHIFT + CPU_SPACE_IO, 19},
      {CPU_INFO_SP, 26},                 {CPU_INFO_PC, 27},                 {CPU_INFO_PREV_PC, 28},
      {CPU_INFO_NMI_STATE, 61},          {CPU_INFO_REGISTER + 1, 97},       {CPU_INFO_SET_INFO, 0x10000},
      {CPU_INFO_EXECUTE, 0x10006},       {CPU_INFO_BURN, 0x10007},          {CPU_INFO_IRQ_CALLBACK, 0x1000E},
      {CPU_INFO_CYCLE_COUNTER, 0x1000F}, {CPU_INFO_INTERNAL_MAP, 0x10010},  {CPU_INFO_CYCLE_TABLE + 5, 0x18005},
      {CPU_INFO_NAME, 0x20000},          {CPU_INFO_FLAGS_TEXT, 0x20005},    {CPU_INFO_REGISTER_TEXT + 1, 0x20007},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, c.number);
}

// Both halves run 16 cycles, which is four steps, with the same callback. A held line is released
// at the first step and counts one interrupt; an asserted one counts four.
TEST_F(CpuInfo, HeldLineIsClearedByTheAcknowledgeAssertedLineStays) {
  cpu_info_value cb{};
  cb.irq_callback = board_ack;
  cpu_get_info(fake_info, CPU_INFO_SET_INFO).set_info(CPU_INFO_IRQ_CALLBACK, &cb);
  cpu_execute_fn execute = cpu_get_info(fake_info, CPU_INFO_EXECUTE).execute;

  cpu_set_input_line(fake_info, 0, CPU_LINE_HOLD);
  EXPECT_EQ(execute(16), 16);
  EXPECT_EQ(fake.taken_vectors, 1);  // taken once, then the line is clear
  EXPECT_EQ(fake.last_vector, 0x38);
  EXPECT_EQ(cpu_input_state(fake_info, 0), CPU_LINE_CLEAR);

  fake.taken_vectors = 0;
  cpu_set_input_line(fake_info, 0, CPU_LINE_ASSERT);
  execute(16);
  EXPECT_EQ(fake.taken_vectors, 4);  // still asserted: taken at every step
  EXPECT_EQ(cpu_input_state(fake_info, 0), CPU_LINE_ASSERT);
}

TEST_F(CpuInfo, ReleaseHeldLineOnlyTouchesHold) {
  struct {
    int before;
    int after;
  } cases[] = {{CPU_LINE_CLEAR, CPU_LINE_CLEAR}, {CPU_LINE_ASSERT, CPU_LINE_ASSERT}, {CPU_LINE_HOLD, CPU_LINE_CLEAR}};
  for (const auto& c : cases) {
    // Written directly, because the test needs a known state before the helper runs, whatever the
    // setter would do.
    fake.lines[3] = c.before;
    cpu_release_held_line(fake_info, 3);
    EXPECT_EQ(fake.lines[3], c.after) << c.before;
  }
}

TEST_F(CpuInfo, Z80AcknowledgeClearClearsLineZero) {
  fake.lines[0] = CPU_LINE_ASSERT;
  fake.lines[1] = CPU_LINE_ASSERT;
  EXPECT_EQ(z80_irq_ack_clear(0), 0xFF);
  EXPECT_EQ(fake.lines[0], CPU_LINE_CLEAR);
  EXPECT_EQ(fake.lines[1], CPU_LINE_ASSERT);

  // Through the core, as the Z80 calls it when it takes the interrupt.
  fake.ack = z80_irq_ack_clear;
  fake.lines[0] = CPU_LINE_ASSERT;
  // Eight cycles are two steps; the second would take the interrupt again if the first had not
  // cleared the line.
  fake_execute(8);
  EXPECT_EQ(fake.taken_vectors, 1);
  EXPECT_EQ(fake.last_vector, 0xFF);
  EXPECT_EQ(fake.lines[0], CPU_LINE_CLEAR);
}

TEST_F(CpuInfo, AckFFLeavesLinesAlone) {
  fake.lines[0] = CPU_LINE_HOLD;
  EXPECT_EQ(cpu_irq_ack_ff(0), 0xFF);
  EXPECT_EQ(fake.lines[0], CPU_LINE_HOLD);
  EXPECT_TRUE(fake.line_log.empty());
}

// The final state alone can't tell a pulse from no action, so the test compares the log: assert
// first, then clear.
TEST_F(CpuInfo, PulseNmiAssertsThenLeavesTheLineClear) {
  z80_pulse_nmi();
  const std::vector<std::pair<int, int>> expected{{CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT},
                                                  {CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR}};
  EXPECT_EQ(fake.line_log, expected);
  EXPECT_EQ(cpu_get_int(fake_info, CPU_INFO_NMI_STATE), CPU_LINE_CLEAR);

  fake.line_log.clear();
  z80_pulse_nmi(fake_info);
  EXPECT_EQ(fake.line_log, expected);
}

TEST_F(CpuInfo, M68kRaiseIrqAssertsTheLevel) {
  m68k_raise_irq(4);
  EXPECT_EQ(fake.lines[4], CPU_LINE_ASSERT);
  EXPECT_EQ(cpu_get_int(fake_info, CPU_INFO_INPUT_STATE + 4), CPU_LINE_ASSERT);
  EXPECT_EQ(fake.lines[3], CPU_LINE_CLEAR);
}

TEST_F(CpuInfo, HelpersDoNothingWithoutARegisteredCore) {
  cpu_core_register(CPU_CORE_Z80, nullptr);
  cpu_core_register(CPU_CORE_M68000, nullptr);
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_Z80), nullptr);
  // The vector is still returned when there is no core whose line could be cleared.
  EXPECT_EQ(z80_irq_ack_clear(0), 0xFF);
  z80_pulse_nmi();
  m68k_raise_irq(2);
  EXPECT_TRUE(fake.line_log.empty());
  // Kinds below and above the valid range give null, like a kind without a registered core.
  EXPECT_EQ(cpu_core_lookup(static_cast<cpu_core_kind>(-1)), nullptr);
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_KIND_COUNT), nullptr);
}

TEST_F(CpuInfo, UnknownCodesLeaveTheCellAndReadAsZero) {
  cpu_info_value v{};
  v.i = 1234;
  fake_info(0x7777, &v);
  EXPECT_EQ(v.i, 1234);
  EXPECT_EQ(cpu_get_int(fake_info, 0x7777), 0);
  // A function the core does not offer comes back as null, which a caller can test before calling.
  EXPECT_EQ(cpu_get_info(fake_info, CPU_INFO_RESET).reset, nullptr);
  EXPECT_EQ(cpu_get_info(fake_info, CPU_INFO_CYCLE_COUNTER).icount, &fake.icount);
}

TEST_F(CpuInfo, TextCodesCopyIntoTheCallersBufferBounded) {
  // The 8 extra bytes hold a known filler that would reveal a write past the text size.
  char buffer[CPU_INFO_TEXT_SIZE + 8];
  std::memset(buffer, 'x', sizeof(buffer));
  cpu_info_value v{};
  v.text = buffer;
  fake_info(CPU_INFO_NAME, &v);
  EXPECT_STREQ(buffer, "Fake");

  const std::string long_text(CPU_INFO_TEXT_SIZE * 2, 'c');
  cpu_info_copy_text(&v, long_text.c_str());
  // The text is twice the allowed size; it is cut to leave room for the terminating zero.
  EXPECT_EQ(std::strlen(buffer), CPU_INFO_TEXT_SIZE - 1);
  EXPECT_EQ(buffer[CPU_INFO_TEXT_SIZE], 'x');  // nothing written past the buffer size

  cpu_info_value none{};
  cpu_info_copy_text(&none, "ignored");  // null buffer: no-op
  cpu_info_copy_text(nullptr, "ignored");
}

TEST_F(CpuInfo, ClearContextZeroesTheCore) {
  // pc is the fake's whole context, so a zero pc afterwards shows that the cleared context reached
  // the core.
  fake.pc = 0x1234;
  EXPECT_TRUE(cpu_clear_context(fake_info));
  EXPECT_EQ(fake.pc, 0);
  EXPECT_FALSE(cpu_clear_context(nullptr));
  EXPECT_FALSE(cpu_clear_context([](uint32_t, cpu_info_value*) {}));  // answers nothing
}

TEST_F(CpuInfo, TwoProcessorsShareOneCoreThroughSlotsAndContexts) {
  std::vector<uint8_t> rom_a(256), rom_b(256);
  for (int i = 0; i < 256; ++i) {
    // Each byte is a base plus its address, so a fetched value tells both which ROM was read and
    // where.
    rom_a[i] = static_cast<uint8_t>(0x10 + i);
    rom_b[i] = static_cast<uint8_t>(0x80 + i);
  }
  cpumem_select_cpu(0);
  cpumem_set_bus16_le();
  cpumem_map_fetch(0x0000, 0x00FF, rom_a.data());
  cpumem_select_cpu(1);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0x00FF, rom_b.data());

  int64_t context_a = 0, context_b = 0x40;  // program counters
  // Eight cycles fetch two bytes. Context A starts at 0, reads 0x10 and 0x11 and stops at 2; B
  // starts at 0x40, reads 0xC0 and 0xC1 and stops at 0x42. The later steps continue from there
  // only if each counter was saved and reloaded.
  struct {
    int64_t* context;
    int slot;
    uint8_t last_fetch;
    int64_t pc_after;
  } steps[] = {{&context_a, 0, 0x11, 2}, {&context_b, 1, 0xC1, 0x42}, {&context_a, 0, 0x13, 4}, {&context_b, 1, 0xC3, 0x44}};
  for (const auto& step : steps) {
    EXPECT_EQ(cpu_execute_in_slot(fake_info, step.slot, step.context, 8), 8);
    EXPECT_EQ(cpumem_current_cpu(), step.slot);
    EXPECT_EQ(fake.last_fetch, step.last_fetch);
    EXPECT_EQ(*step.context, step.pc_after);
  }
}

// Much of the check is that these assignments compile: one name has to convert to callback types
// with different parameters and results.
TEST_F(CpuInfo, SharedDefaultsFitTheirCallbackTypes) {
  cpu_irq_callback ack = stub_return_zero;
  EXPECT_EQ(ack(3), 0);
  uint32_t (*mem_read)(uint32_t) = cpu_read_ff;
  uint8_t (*port_read)(uint16_t) = cpu_read_ff;
  EXPECT_EQ(mem_read(0x1234), 0xFFu);
  EXPECT_EQ(port_read(0x12), 0xFF);
  bool (*yes)(int) = stub_return_true;
  bool (*no)() = stub_return_false;
  EXPECT_TRUE(yes(1));
  EXPECT_FALSE(no());
  void (*nothing)(int, void*) = stub_noop;
  nothing(1, nullptr);
}

}  // namespace

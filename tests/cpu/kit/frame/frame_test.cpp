// The kit frame on a small made-up processor: what the record answers, what
// the core answers its own way, what is left alone, and the set-info codes,
// plus the shared flag-text and register-cell helpers.
#include <gtest/gtest.h>

#include <string>

#include "cpu/kit/frame.h"

namespace {

// Four registers (1 PC, 2 SP, 3 A; 0 is no register), one input line.
struct TinyContext {
  uint16_t pc, sp;
  uint8_t a, line;
  int index, clock;
  cpu_irq_callback irq_callback;
};

// Stands in for a core object: the state to save sits in `c`, while the cycle counter and the
// reset count stay outside it and so are not part of a context copy.
struct Tiny {
  TinyContext c{};
  int32_t icount = 0;
  int resets = 0;
  void reset() { ++resets; }
  // Returning one less than the request lets a test tell that the result came from here:
  // execute(10) must give 9.
  int execute(int cycles) { return cycles - 1; }
  void set_input_line(int line, int state) {
    if (line == 0) c.line = static_cast<uint8_t>(state);
  }
};

// The record and its template arguments refer to this one object, so it needs static storage.
// Tests that use it assign a new Tiny{} first, or state from an earlier test would leak in.
Tiny tiny;

// A null cell means the number is not a 16-bit register. Register 4 gets null from both lookups,
// so reading it leaves the caller's value alone and writing it changes nothing.
uint16_t* word_cell(int n) { return n == 1 ? &tiny.c.pc : n == 2 ? &tiny.c.sp : nullptr; }
uint8_t* byte_cell(int n) { return n == 3 ? &tiny.c.a : nullptr; }

constexpr auto get_register = &cpu_kit_cell_register<&word_cell, &byte_cell>;
constexpr auto set_register = &cpu_kit_set_cell_register<&word_cell, &byte_cell>;
int line_state(int line) { return line == 0 ? tiny.c.line : 0; }
// Any number but 3 yields an empty string, so a buffer still reading "untouched" for register 4
// shows that this function was not called.
void register_text(int n, char* text, size_t) {
  text[0] = n == 3 ? 'A' : '\0';
  text[1] = '\0';
}
void flags_text(char* text) { cpu_kit_flag_bits(text, tiny.c.a, "SZ-H-PNC"); }
void init(int index, int clock, const void*, cpu_irq_callback cb) { cpu_kit_keep_init(tiny.c, index, clock, cb); }

// The stack pointer reads as its address in page 1.
bool own(uint32_t code, cpu_info_value* value) {
  // False passes the code on to the record; true means the value is already filled in. With sp =
  // 0xFD the answer is 0x100 | 0xFD = 0x1FD.
  if (code != CPU_INFO_SP) return false;
  value->i = 0x100 | tiny.c.sp;
  return true;
}

// Facts left out here, such as the shortest instruction length, are answered with the frame's
// defaults, which the first test checks.
constinit const cpu_kit_core record = {
    .state = {get_register, set_register, &line_state, &cpu_kit_set_line<tiny>, &register_text, &flags_text, 1, 2,
              &tiny.c.irq_callback, &tiny.icount, {"Tiny", "Tiny family", "1.0", "tests/tiny.cpp", "tests"}, 4},
    .facts = {.context_size = sizeof(TinyContext),
              .input_lines = 1,
              .max_instr_bytes = 3,
              .min_cycles = 2,
              .max_cycles = 9,
              .data_width = {8, 0, 0},
              .addr_width = {16, 0, 0}},
    .entries = cpu_kit_object_entries<record, tiny, &Tiny::c>(&init),
    .prev_pc = []() -> int64_t { return 0x0F0F; },
    .own = &own,
};

void tiny_info(uint32_t code, cpu_info_value* value) { cpu_kit_info(code, value, record); }

// Must differ from every value a test expects, since getting it back is the sign that no answer
// was written.
constexpr int64_t kUntouched = 0x5EED;

int64_t answer(uint32_t code) {
  cpu_info_value v;
  v.i = kUntouched;
  tiny_info(code, &v);
  return v.i;
}

// The buffer is filled beforehand, so an unanswered code returns "untouched" and an empty answer
// returns "".
std::string text_of(uint32_t code) {
  char buffer[CPU_INFO_TEXT_SIZE] = "untouched";
  cpu_info_value v;
  v.text = buffer;
  tiny_info(code, &v);
  return buffer;
}

TEST(KitFrame, AnswersTheRecordWithTheCommonDefaults) {
  tiny = Tiny{};
  tiny.c.pc = 0x1234;
  tiny.c.a = 0x81;
  const struct {
    uint32_t code;
    int64_t value;
  } cases[] = {
      {CPU_INFO_CONTEXT_SIZE, sizeof(TinyContext)},
      {CPU_INFO_DEFAULT_IRQ_VECTOR, 0},
      {CPU_INFO_ENDIANNESS, 0},
      {CPU_INFO_CLOCK_MULTIPLIER, 1},
      {CPU_INFO_CLOCK_DIVIDER, 1},
      {CPU_INFO_MIN_INSTR_BYTES, 1},
      {CPU_INFO_MAX_CYCLES, 9},
      {CPU_INFO_ADDR_SHIFT + CPU_SPACE_PROGRAM, 0},
      {CPU_INFO_PC, 0x1234},
      {CPU_INFO_PREV_PC, 0x0F0F},
      {CPU_INFO_REGISTER + 3, 0x81},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.code), c.value) << c.code;
  EXPECT_EQ(text_of(CPU_INFO_NAME), "Tiny");
  EXPECT_EQ(text_of(CPU_INFO_CREDITS), "tests");
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + 3), "A");
  // 0x81 has bits 7 and 0 set. The first letter belongs to bit 7, so S and C print and each clear
  // bit becomes a dot.
  EXPECT_EQ(text_of(CPU_INFO_FLAGS_TEXT), "S......C");
  EXPECT_EQ(cpu_get_info(&tiny_info, CPU_INFO_CYCLE_COUNTER).icount, &tiny.icount);
}

TEST(KitFrame, OwnAnswersComeFirstAndMissingOnesLeaveTheCellAlone) {
  tiny = Tiny{};
  tiny.c.sp = 0xFD;
  EXPECT_EQ(answer(CPU_INFO_SP), 0x1FD);
  for (uint32_t code : {CPU_INFO_CYCLE_TABLE, CPU_INFO_INTERNAL_MAP, CPU_INFO_REGISTER + 4, 0x30000u})
    EXPECT_EQ(answer(code), kUntouched) << code;
  EXPECT_EQ(text_of(CPU_INFO_REGISTER_TEXT + 4), "untouched");
  tiny_info(CPU_INFO_NAME, nullptr);  // no cell: nothing happens
}

TEST(KitFrame, EntryPointsReachTheProcessorObject) {
  tiny = Tiny{};
  const cpu_info_value set = cpu_get_info(&tiny_info, CPU_INFO_SET_INFO);
  cpu_info_value v{};
  v.i = 0x4321;
  set.set_info(CPU_INFO_PC, &v);
  v.i = 0x77;
  set.set_info(CPU_INFO_REGISTER + 3, &v);
  v.i = CPU_LINE_ASSERT;
  set.set_info(CPU_INFO_INPUT_STATE, &v);
  // `v` still holds CPU_LINE_ASSERT, so a stray write to pc or a would break the checks below.
  set.set_info(CPU_INFO_REGISTER + 4, &v);  // no such register: ignored
  EXPECT_EQ(tiny.c.pc, 0x4321);
  EXPECT_EQ(tiny.c.a, 0x77);
  EXPECT_EQ(answer(CPU_INFO_INPUT_STATE), CPU_LINE_ASSERT);

  cpu_get_info(&tiny_info, CPU_INFO_INIT).init(3, 4000000, nullptr, nullptr);
  cpu_get_info(&tiny_info, CPU_INFO_RESET).reset();
  EXPECT_EQ(tiny.c.index, 3);
  EXPECT_EQ(tiny.c.clock, 4000000);
  EXPECT_EQ(tiny.resets, 1);
  EXPECT_EQ(cpu_get_info(&tiny_info, CPU_INFO_EXECUTE).execute(10), 9);

  TinyContext saved{};
  cpu_get_info(&tiny_info, CPU_INFO_GET_CONTEXT).get_context(&saved);
  // The program counter set before init is still there, so neither init nor this reset may clear
  // the context.
  EXPECT_EQ(saved.pc, 0x4321);
  // Changes only the copy; the processor sees 0x12 once set_context has run.
  saved.a = 0x12;
  cpu_get_info(&tiny_info, CPU_INFO_SET_CONTEXT).set_context(&saved);
  EXPECT_EQ(tiny.c.a, 0x12);
}

TEST(KitFrame, FlagLettersFollowTheirConditions) {
  char text[9];
  // Conditions pair with letters by position, and the buffer needs a ninth byte for the
  // terminator.
  cpu_kit_flag_letters(text, "ZSH10CIH", {true, false, false, true, false, true, false, true});
  EXPECT_STREQ(text, "Z..1.C.H");
  cpu_kit_flag_bits(text, 0x1FF, "NVmxDIZC");  // bits above 7 are not flags
  EXPECT_STREQ(text, "NVmxDIZC");
}

// Registers 1 to 3 named; register 3 reads wider than its four digits, and
// the text is cut to the buffer like any snprintf.
int register_reads = 0;
int64_t named_register(int n) {
  ++register_reads;
  return n == 1 ? 0xABC : n == 2 ? 0x5 : 0x123456;
}

TEST(KitFrame, RegisterTextNamesTheRegisterInItsDigits) {
  // Indexed by register number, so entry 0 is a filler that keeps "PC" at 1.
  static const char* const names[] = {"", "PC", "A", "WIDE"};
  // A minimum width: 0xABC is padded to 0ABC, while 0x123456 keeps all six digits.
  auto digits = [](int n) { return n == 2 ? 2 : 4; };
  char text[16];
  cpu_kit_register_text(text, sizeof text, 1, 1, 3, names, &named_register, digits);
  EXPECT_STREQ(text, "PC:0ABC");
  cpu_kit_register_text(text, sizeof text, 2, 1, 3, names, &named_register, digits);
  EXPECT_STREQ(text, "A:05");
  cpu_kit_register_text(text, sizeof text, 3, 1, 3, names, &named_register, digits);
  EXPECT_STREQ(text, "WIDE:123456");
  // Five bytes hold four characters and the terminator, so "PC:0ABC" is cut to "PC:0".
  cpu_kit_register_text(text, 5, 1, 1, 3, names, &named_register, digits);
  EXPECT_STREQ(text, "PC:0");
  // The calls above have already read registers, so the count restarts before the out-of-range
  // numbers are tried.
  register_reads = 0;
  for (int n : {0, 4, -1}) {
    cpu_kit_register_text(text, sizeof text, n, 1, 3, names, &named_register, digits);
    EXPECT_STREQ(text, "") << n;
  }
  EXPECT_EQ(register_reads, 0);  // a number outside the range is not read
}

}  // namespace

// The info and set-info codes, init and reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/cpu/cores/konami/konami_board.h"
#include "tests/cpu/kit/protocol_checks.h"

namespace {

using namespace konami_test;

// Exercises the core's query and set-info entry points, together with the init and reset they hand
// out. The tests share one live processor state, so each builds a fresh board first: that maps
// RAM, clears the context, initialises the core and resets it, leaving PC at 0x1000. Values then
// go in through set-info codes or input lines and are read back through info codes, formatted
// texts or a copied context. Because asserting a line or writing CC can enter an interrupt at
// once, the order of those writes decides what a test sees.
std::string text(uint32_t code) { return kit_test::InfoText(&konami_info, code); }

TEST(KonamiProtocol, IntegerFacts) {
  board b;
  struct row {
    uint32_t code;
    int64_t expected;
  };
  const row rows[] = {
      {CPU_INFO_CONTEXT_SIZE, 64}, {CPU_INFO_INPUT_LINES, 2},       {CPU_INFO_DEFAULT_IRQ_VECTOR, 0},
      {CPU_INFO_ENDIANNESS, 1},    {CPU_INFO_CLOCK_MULTIPLIER, 1},  {CPU_INFO_CLOCK_DIVIDER, 1},
      {CPU_INFO_MIN_INSTR_BYTES, 1}, {CPU_INFO_MAX_INSTR_BYTES, 4}, {CPU_INFO_MIN_CYCLES, 1},
      {CPU_INFO_MAX_CYCLES, 13},   {11, 8}, {12, 0}, {13, 0}, {14, 16}, {15, 0}, {16, 0},
      {17, 0}, {18, 0}, {19, 0},
  };
  for (const row& r : rows) {
    cpu_info_value v;
    // No row expects -7, so a code the core leaves unanswered fails here. Starting from zero would
    // let the rows that expect 0 pass without an answer.
    v.i = -7;
    konami_info(r.code, &v);
    EXPECT_EQ(v.i, r.expected) << "code " << r.code;
  }
}

TEST(KonamiProtocol, UnansweredCodesKeepTheCallersValue) {
  board b;
  // 0x20006 sits directly below the nine register texts, which run from 0x20007 to 0x2000F.
  std::vector<uint32_t> codes = {2, 0x20006};
  for (uint32_t c = 20; c <= 25; ++c) codes.push_back(c);
  for (uint32_t c = 31; c <= 60; ++c) codes.push_back(c);
  for (uint32_t c = 62; c <= 96; ++c) codes.push_back(c);
  for (uint32_t c = 0x10008; c <= 0x1000E; ++c) codes.push_back(c);  // the acknowledge callback among them
  for (uint32_t code : codes) {
    cpu_info_value v;
    // The pattern fills all 64 bits, so a stray zero, a null pointer or a narrower write shows up
    // as a changed value.
    v.i = 0x1234'5678'9ABC'DEF0;
    konami_info(code, &v);
    EXPECT_EQ(v.i, 0x1234'5678'9ABC'DEF0) << "code " << code;
  }
}

TEST(KonamiProtocol, EntriesAndPointers) {
  board b;
  EXPECT_EQ(cpu_get_info(konami_info, CPU_INFO_SET_INFO).set_info, &konami_set_info);
  EXPECT_EQ(cpu_get_info(konami_info, CPU_INFO_GET_CONTEXT).get_context, &konami_get_context);
  EXPECT_EQ(cpu_get_info(konami_info, CPU_INFO_SET_CONTEXT).set_context, &konami_set_context);
  EXPECT_EQ(cpu_get_info(konami_info, CPU_INFO_INIT).init, &konami_init);
  EXPECT_EQ(cpu_get_info(konami_info, CPU_INFO_RESET).reset, &konami_reset);
  EXPECT_EQ(cpu_get_info(konami_info, CPU_INFO_EXECUTE).execute, &konami_execute);
  EXPECT_NE(cpu_get_info(konami_info, CPU_INFO_EXIT).exit, nullptr);
  cpu_info_value burn;
  // Starts non-null, so the null found below must have been written by the core.
  burn.p = &burn;
  konami_info(CPU_INFO_BURN, &burn);
  EXPECT_EQ(burn.burn, nullptr);
  EXPECT_NE(cpu_get_info(konami_info, CPU_INFO_CYCLE_COUNTER).icount, nullptr);

  // Null here also shows that a new board does not inherit the callback an earlier test installed.
  EXPECT_EQ(cpu_get_info(konami_info, CPU_INFO_KONAMI_LINES_CALLBACK).p, nullptr);
  set_lines_callback(&record_lines);
  EXPECT_EQ(cpu_get_info(konami_info, CPU_INFO_KONAMI_LINES_CALLBACK).p, reinterpret_cast<void*>(&record_lines));
}

TEST(KonamiProtocol, InitRegistersTheCore) {
  // Must come before the board: an entry left by an earlier init would otherwise satisfy the
  // lookup even if this init registered nothing.
  cpu_core_register(CPU_CORE_KONAMI, nullptr);
  board b;
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_KONAMI), &konami_info);
}

TEST(KonamiProtocol, Texts) {
  board b;
  EXPECT_EQ(text(CPU_INFO_NAME), "KONAMI");
  EXPECT_EQ(text(CPU_INFO_FAMILY), "KONAMI 5000x");
  EXPECT_EQ(text(CPU_INFO_VERSION), "1.0");
  EXPECT_FALSE(text(CPU_INFO_SOURCE_FILE).empty());
  EXPECT_FALSE(text(CPU_INFO_CREDITS).empty());

  // Letters run from bit 7 down as EFHINZVC, with a dot for a clear bit. 0xD4 is 11010100, giving
  // EF.I.Z.., and 0x2B is its complement, so the pair shows every flag both set and clear.
  set_reg(KONAMI_CC, 0xD4);
  EXPECT_EQ(text(CPU_INFO_FLAGS_TEXT), "EF.I.Z..");
  set_reg(KONAMI_CC, 0x2B);
  EXPECT_EQ(text(CPU_INFO_FLAGS_TEXT), "..H.N.VC");

  set_reg(KONAMI_PC, 0xABCD);
  set_reg(KONAMI_S, 0x0102);
  set_reg(KONAMI_CC, 0x5A);
  set_reg(KONAMI_A, 0x0F);
  set_reg(KONAMI_B, 0xE0);
  set_reg(KONAMI_U, 0x1234);
  set_reg(KONAMI_X, 0xBEEF);
  set_reg(KONAMI_Y, 0x0007);
  set_reg(KONAMI_DP, 0x59);
  const char* expected[] = {"PC:ABCD", "S:0102", "CC:5A", "A:0F", "B:E0", "U:1234", "X:BEEF", "Y:0007", "DP:59"};
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(text(0x20006 + static_cast<uint32_t>(n)), expected[n - 1]) << n;
}

TEST(KonamiProtocol, NullTextBufferWritesNothing) {
  board b;
  cpu_info_value v{};
  v.text = nullptr;
  konami_info(CPU_INFO_NAME, &v);  // must not crash
  EXPECT_EQ(v.text, nullptr);
}

TEST(KonamiProtocol, RegistersThroughSetInfo) {
  board b;
  struct row {
    uint32_t set_code;
    int64_t value;
    int reg;
    int64_t expected;
  };
  const row rows[] = {
      {CPU_INFO_PC, 0x12345, KONAMI_PC, 0x2345},  // low 16 bits
      {CPU_INFO_REGISTER + KONAMI_PC, 0xFFFF1, KONAMI_PC, 0xFFF1},
      {CPU_INFO_SP, 0x1ABCD, KONAMI_S, 0xABCD},
      {CPU_INFO_REGISTER + KONAMI_S, 0x0042, KONAMI_S, 0x0042},
      {CPU_INFO_REGISTER + KONAMI_A, 0x1FE, KONAMI_A, 0xFE},
      {CPU_INFO_REGISTER + KONAMI_B, 0x1FD, KONAMI_B, 0xFD},
      {CPU_INFO_REGISTER + KONAMI_U, 0x12345, KONAMI_U, 0x2345},
      {CPU_INFO_REGISTER + KONAMI_X, 0x23456, KONAMI_X, 0x3456},
      {CPU_INFO_REGISTER + KONAMI_Y, 0x34567, KONAMI_Y, 0x4567},
      {CPU_INFO_REGISTER + KONAMI_DP, 0x159, KONAMI_DP, 0x59},
      {CPU_INFO_REGISTER + KONAMI_CC, 0x1FF, KONAMI_CC, 0xFF},
  };
  // Rows run in order on one board and later ones overwrite earlier ones, so the PC and SP checks
  // after the loop expect the second and fourth rows' values.
  for (const row& r : rows) {
    cpu_set_int(konami_info, r.set_code, r.value);
    EXPECT_EQ(reg(r.reg), r.expected) << "code " << r.set_code;
  }
  EXPECT_EQ(cpu_get_int(konami_info, CPU_INFO_PC), 0xFFF1);
  EXPECT_EQ(cpu_get_int(konami_info, CPU_INFO_SP), 0x0042);
  // 0x159 is cut to 0x59 and held shifted left by eight, so code that reads the context directly
  // gets 0x5900 where the register code gives 0x59.
  EXPECT_EQ(context().dp.d, 0x5900u);  // the slot is the direct page's base

  // The previous PC is not writable.
  const int64_t before = cpu_get_int(konami_info, CPU_INFO_PREV_PC);
  cpu_set_int(konami_info, CPU_INFO_PREV_PC, 0x4444);
  EXPECT_EQ(cpu_get_int(konami_info, CPU_INFO_PREV_PC), before);
}

TEST(KonamiProtocol, SettingCcRunsTheInterruptCheck) {
  board b;
  b.poke16(0xFFF8, 0x3000);
  // Interrupt entry pushes registers downwards from S. From an S near zero the pushes would wrap
  // to the top of memory and overwrite the vectors.
  set_reg(KONAMI_S, 0x8000);
  set_line(KONAMI_IRQ_LINE, CPU_LINE_ASSERT);  // masked after reset
  EXPECT_EQ(reg(KONAMI_PC), kCode);
  // Opening the masks takes the pending IRQ inside this call; no cycles are run before PC is found
  // at the handler.
  set_reg(KONAMI_CC, 0x00);
  EXPECT_EQ(reg(KONAMI_PC), 0x3000);
  EXPECT_EQ(acknowledged, std::vector<int>{KONAMI_IRQ_LINE});
}

TEST(KonamiProtocol, ResetKeepsRegistersCallbacksAndFirq) {
  board b;
  set_lines_callback(&record_lines);
  set_reg(KONAMI_A, 0x11);
  set_reg(KONAMI_B, 0x22);
  set_reg(KONAMI_U, 0x3333);
  set_reg(KONAMI_S, 0x4444);
  set_reg(KONAMI_X, 0x5555);
  set_reg(KONAMI_Y, 0x6666);
  set_reg(KONAMI_DP, 0x77);
  set_reg(KONAMI_CC, 0x5F & ~0x50);  // masks clear, the lines clear: nothing taken
  // Entry pushes onto the stack, so S is no longer 0x4444 by the time of the reset.
  set_line(KONAMI_FIRQ_LINE, CPU_LINE_ASSERT);  // taken at once (FIRQ mask clear)
  set_line(KONAMI_IRQ_LINE, CPU_LINE_ASSERT);
  // Differs from the board's 0x1000, so PC shows that reset reads the vector from memory again.
  b.poke16(0xFFFE, 0x2468);
  reset();
  const konami_context c = context();
  EXPECT_EQ(c.d.w, 0x1122);
  EXPECT_EQ(c.u.w, 0x3333);
  EXPECT_EQ(c.x.w, 0x5555);
  EXPECT_EQ(c.y.w, 0x6666);
  EXPECT_EQ(c.dp.d, 0u);
  EXPECT_EQ(c.pc.d, 0x2468u);
  EXPECT_EQ(c.cc & 0x50, 0x50);
  // The two lines part ways here: an asserted FIRQ outlives the reset, while IRQ is dropped and
  // has to be asserted again.
  EXPECT_EQ(c.firq_line_state, CPU_LINE_ASSERT);
  EXPECT_EQ(c.irq_line_state, CPU_LINE_CLEAR);
  EXPECT_EQ(c.nmi_line_state, CPU_LINE_CLEAR);
  EXPECT_EQ(c.wait_state, 0);
  EXPECT_EQ(c.ack_callback, &record_ack);
  EXPECT_EQ(c.lines_callback, &record_lines);
}

TEST(KonamiProtocol, NullContextPointersSkipTheCopy) {
  board b;
  // A non-zero marker, so a null set that cleared the state instead of skipping the copy would be
  // noticed.
  set_reg(KONAMI_X, 0x1234);
  konami_get_context(nullptr);
  konami_set_context(nullptr);
  EXPECT_EQ(reg(KONAMI_X), 0x1234);
}

}  // namespace

// The Z180 core through the CPU-info protocol: facts, entries, registers by
// number, raw internal registers, contexts, reset and burn.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/cores/z180/z180_board.h"

namespace {

using namespace z180_test;

int64_t info(uint32_t code) { return cpu_get_int(z180_info, code); }

TEST(Z180Protocol, IntegerFacts) {
  const struct {
    uint32_t code;
    int64_t expected;
  } cases[] = {
      {CPU_INFO_CONTEXT_SIZE, static_cast<int64_t>(sizeof(z180_context))},
      {CPU_INFO_INPUT_LINES, 1},
      {CPU_INFO_DEFAULT_IRQ_VECTOR, 255},
      {CPU_INFO_ENDIANNESS, 0},
      {CPU_INFO_CLOCK_DIVIDER, 1},
      {CPU_INFO_MIN_INSTR_BYTES, 1},
      {CPU_INFO_MAX_INSTR_BYTES, 4},
      {CPU_INFO_MIN_CYCLES, 1},
      {CPU_INFO_MAX_CYCLES, 16},
      {CPU_INFO_DATA_WIDTH + CPU_SPACE_PROGRAM, 8},
      {CPU_INFO_DATA_WIDTH + CPU_SPACE_DATA, 0},
      {CPU_INFO_DATA_WIDTH + CPU_SPACE_IO, 8},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM, 20},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_DATA, 0},
      {CPU_INFO_ADDR_WIDTH + CPU_SPACE_IO, 16},
      {CPU_INFO_ADDR_SHIFT + CPU_SPACE_PROGRAM, 0},
      {CPU_INFO_ADDR_SHIFT + CPU_SPACE_DATA, 0},
      {CPU_INFO_ADDR_SHIFT + CPU_SPACE_IO, 0},
  };
  for (const auto& c : cases) {
    cpu_info_value v{};
    v.i = -7;  // a zero answer must overwrite the cell
    z180_info(c.code, &v);
    EXPECT_EQ(v.i, c.expected) << "code " << c.code;
  }
}

TEST(Z180Protocol, EntriesAreHandedOut) {
  EXPECT_EQ(cpu_get_info(z180_info, CPU_INFO_SET_INFO).set_info, &z180_set_info);
  EXPECT_EQ(cpu_get_info(z180_info, CPU_INFO_GET_CONTEXT).get_context, &z180_get_context);
  EXPECT_EQ(cpu_get_info(z180_info, CPU_INFO_SET_CONTEXT).set_context, &z180_set_context);
  EXPECT_EQ(cpu_get_info(z180_info, CPU_INFO_RESET).reset, &z180_reset);
  EXPECT_EQ(cpu_get_info(z180_info, CPU_INFO_EXIT).exit, &z180_exit);
  EXPECT_EQ(cpu_get_info(z180_info, CPU_INFO_EXECUTE).execute, &z180_execute);
  EXPECT_EQ(cpu_get_info(z180_info, CPU_INFO_BURN).burn, &z180_burn);
  // Init is the shared do-nothing routine.
  const cpu_init_fn init = cpu_get_info(z180_info, CPU_INFO_INIT).init;
  const cpu_init_fn noop = stub_noop;
  EXPECT_EQ(init, noop);
  EXPECT_NE(cpu_get_info(z180_info, CPU_INFO_CYCLE_COUNTER).icount, nullptr);
}

TEST(Z180Protocol, TextAndUnknownCodesLeaveTheCellAlone) {
  char text[CPU_INFO_TEXT_SIZE] = "untouched";
  for (uint32_t code : {CPU_INFO_NAME, CPU_INFO_FAMILY, CPU_INFO_FLAGS_TEXT, CPU_INFO_REGISTER_TEXT + Z180_PC}) {
    cpu_info_value v{};
    v.text = text;
    z180_info(code, &v);
    EXPECT_STREQ(text, "untouched") << code;
  }
  // Line 3 (PRT0) has no state code, nor do the codes between the facts.
  for (uint32_t code : {2u, CPU_INFO_CLOCK_MULTIPLIER, CPU_INFO_INPUT_STATE + 3u, 96u, 184u, 0x7777u,
                        CPU_INFO_CYCLE_TABLE + 6u}) {
    cpu_info_value v{};
    v.i = 0x1234;
    z180_info(code, &v);
    EXPECT_EQ(v.i, 0x1234) << code;
  }
}

class Z180Registers : public testing::Test {
protected:
  void SetUp() override { fresh_core(); }
  board b;
};

TEST_F(Z180Registers, EveryNumberRoundTrips) {
  const struct {
    int n;
    int64_t set;
    int64_t reads;
  } cases[] = {
      {Z180_PC, 0x1234, 0x1234},     {Z180_SP, 0x1FFFE, 0xFFFE},  {Z180_AF, 0xA5C3, 0xA5C3},
      {Z180_BC, 0x0102, 0x0102},     {Z180_DE, 0x0304, 0x0304},   {Z180_HL, 0x0506, 0x0506},
      {Z180_IX, 0x0708, 0x0708},     {Z180_IY, 0x090A, 0x090A},   {Z180_AF2, 0x0B0C, 0x0B0C},
      {Z180_BC2, 0x0D0E, 0x0D0E},    {Z180_DE2, 0x0F10, 0x0F10},  {Z180_HL2, 0x1112, 0x1112},
      {Z180_R, 0x1C5, 0xC5},         {Z180_I, 0x3F, 0x3F},        {Z180_IM, 2, 2},
      {Z180_IFF1, 1, 1},             {Z180_IFF2, 1, 1},           {Z180_HALT, 1, 1},
      {Z180_DAISY0, 0x11, 0x11},     {Z180_DAISY0 + 3, 0x144, 0x44},
  };
  for (const auto& c : cases) {
    set_reg(c.n, c.set);
    EXPECT_EQ(reg(c.n), c.reads) << "register " << c.n;
  }
  // The register view's codes 96 + n and the whole cells of codes 26, 27.
  EXPECT_EQ(info(CPU_INFO_PC), 0x1234);
  EXPECT_EQ(info(CPU_INFO_SP), 0xFFFE);
  cpu_set_int(z180_info, CPU_INFO_SP, 0x4321);
  cpu_set_int(z180_info, CPU_INFO_PC, 0x18765);
  EXPECT_EQ(reg(Z180_SP), 0x4321);
  EXPECT_EQ(reg(Z180_PC), 0x8765);
  const z180_context c = context();
  EXPECT_EQ(c.pc.d, 0x8765u);  // the upper half of a cell stays 0
  EXPECT_EQ(c.daisy_state[3], 0x44);
}

TEST_F(Z180Registers, RefreshCountsOnWithBit7AsWritten) {
  set_reg(Z180_R, 0x80);
  b.fill(0, 10, 0x00);  // ten NOPs
  for (int i = 0; i < 10; ++i) step();
  EXPECT_EQ(reg(Z180_R), 0x8A);
  // The counter wraps at 256; the visible bit 7 stays the written one.
  set_reg(Z180_R, 0x7F);
  set_reg(Z180_PC, 0);
  step();
  EXPECT_EQ(reg(Z180_R), 0x00);
  EXPECT_EQ(context().r, 0x80);
}

TEST_F(Z180Registers, InternalRegistersAreStoredAndReadRaw) {
  // No write masks and no port access: IL keeps all its bits, DSTAT's DME
  // rule does not run, and the board's port handler sees nothing.
  set_io(Z180_IL, 0xFF);
  set_io(Z180_DSTAT, 0x40);
  set_io(Z180_CNTLA0, 0x5A);
  EXPECT_EQ(io(Z180_IL), 0xFF);
  EXPECT_EQ(io(Z180_DSTAT), 0x40);
  EXPECT_EQ(io(Z180_CNTLA0), 0x5A);
  EXPECT_TRUE(port_writes.empty());
  EXPECT_TRUE(port_reads.empty());
  // Reads of the timer data do not latch.
  set_io(Z180_TMDR0H, 0x12);
  EXPECT_EQ(io(Z180_TMDR0L), 0x00);
  EXPECT_EQ(context().tmdr_latch, 0);

  // CBR, BBR and CBAR move the pages at once.
  set_io(Z180_CBR, 0x20);
  EXPECT_EQ(context().mmu[15], 0x2F000u);
  set_io(Z180_CBAR, 0x84);
  set_io(Z180_BBR, 0x10);
  EXPECT_EQ(context().mmu[4], 0x14000u);
  EXPECT_EQ(context().mmu[8], 0x28000u);
}

TEST_F(Z180Registers, SignalLinesTakeOnlyTheWritableBits) {
  set_reg(Z180_IO_LINES, 0xFFFFFFFF);
  EXPECT_EQ(reg(Z180_IO_LINES), 0xFF07);
  set_reg(Z180_IO_LINES, 0x0000);
  EXPECT_EQ(reg(Z180_IO_LINES), 0);
  // TEND0 (set by the DMA) is not among them and keeps its state.
  z180_context c = context();
  c.io_lines = Z180_TEND0 | Z180_DREQ0;
  z180_set_context(&c);
  set_reg(Z180_IO_LINES, 0x0002);
  EXPECT_EQ(reg(Z180_IO_LINES), static_cast<int64_t>(Z180_TEND0 | 0x0002));
}

TEST_F(Z180Registers, ResetState) {
  set_reg(Z180_PC, 0x1234);
  set_reg(Z180_IFF1, 1);
  set_io(Z180_RLDR1L, 0x55);
  set_line(CPU_INPUT_LINE_NMI, 1);
  fresh_core();
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_Z180), &z180_info);  // the panel reads this core
  EXPECT_EQ(cpu_get_info(z180_info, CPU_INFO_IRQ_CALLBACK).irq_callback, nullptr);
  const struct {
    int n;
    int64_t expected;
  } regs[] = {
      {Z180_AF, 0x0040}, {Z180_IX, 0xFFFF}, {Z180_IY, 0xFFFF}, {Z180_PC, 0},   {Z180_SP, 0},
      {Z180_BC, 0},      {Z180_I, 0},       {Z180_R, 0},       {Z180_IM, 0},   {Z180_IFF1, 0},
      {Z180_IFF2, 0},    {Z180_HALT, 0},    {Z180_IO_LINES, 0},
  };
  for (const auto& r : regs) EXPECT_EQ(reg(r.n), r.expected) << "register " << r.n;
  EXPECT_EQ(info(CPU_INFO_NMI_STATE), 0);

  uint8_t expected_io[64] = {};
  expected_io[Z180_CNTLA0] = 0x10;
  expected_io[Z180_CNTLA1] = 0x10;
  expected_io[Z180_CNTLB0] = 0x07;
  expected_io[Z180_CNTLB1] = 0x07;
  expected_io[Z180_CNTR] = 0x07;
  expected_io[Z180_RLDR0L] = 0xFF;
  expected_io[Z180_RLDR0H] = 0xFF;
  expected_io[0x1E] = 0x7F;
  expected_io[Z180_DSTAT] = 0x30;
  expected_io[Z180_ITC] = 0x01;
  expected_io[Z180_RCR] = 0xC0;
  expected_io[Z180_CBAR] = 0xF0;
  for (int a = 0; a < 64; ++a) EXPECT_EQ(io(static_cast<uint8_t>(a)), expected_io[a]) << "register " << a;
  for (int p = 0; p < 16; ++p) EXPECT_EQ(context().mmu[p], static_cast<uint32_t>(p) << 12) << "page " << p;
}

TEST_F(Z180Registers, ContextsCopyTheWholeRecord) {
  set_reg(Z180_HL, 0xBEEF);
  set_io(Z180_CBR, 0x40);  // page 15 at 0x4F000
  std::vector<uint8_t> saved(static_cast<size_t>(info(CPU_INFO_CONTEXT_SIZE)));
  z180_get_context(saved.data());
  fresh_core();
  EXPECT_EQ(reg(Z180_HL), 0);
  z180_set_context(saved.data());
  EXPECT_EQ(reg(Z180_HL), 0xBEEF);
  EXPECT_EQ(context().mmu[15], 0x4F000u);  // the page bases travel with the record

  // Null buffers do nothing.
  z180_get_context(nullptr);
  z180_set_context(nullptr);
  EXPECT_EQ(reg(Z180_HL), 0xBEEF);
}

TEST_F(Z180Registers, BurnCountsThreeCycleRefreshSteps) {
  b.fill(0, 64, 0x00);
  // Burn takes its time off the counter of the current call.
  EXPECT_EQ(step(), 3);
  const uint8_t r = static_cast<uint8_t>(reg(Z180_R));
  z180_burn(10);
  EXPECT_EQ(reg(Z180_R), (r + 4) & 0x7F);
  EXPECT_EQ(cycles_left(), -2 - 12);
  z180_burn(0);
  z180_burn(-5);
  EXPECT_EQ(cycles_left(), -14);
}

TEST_F(Z180Registers, ExitThenResetRunsAgain) {
  z180_exit();
  fresh_core();
  b.load(0, {0x3E, 0x27, 0xC6, 0x15, 0x27});  // LD A,27h; ADD A,15h; DAA
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(reg(Z180_AF) >> 8, 0x42);
}

}  // namespace

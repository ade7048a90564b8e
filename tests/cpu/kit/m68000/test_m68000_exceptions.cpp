// Exceptions with their stack frames, interrupts with levels and masking,
// and the info entry.
#include <cstring>

#include "tests/cpu/kit/m68000/m68k_fixture.h"

namespace {

uint32_t landing(uint32_t vector) { return 0x400 + 4 * vector; }

TEST(M68000Exceptions, TrapsStackSrAndPc) {
  struct Case {
    const char* name;
    std::initializer_list<uint16_t> code;
    uint32_t sr_in, d0;
    uint32_t vector, stacked_pc;
    int cycles;
  };
  const Case cases[] = {
      {"ILLEGAL", {0x4AFC}, 0x2700, 0, 4, 0x1000, 34},
      {"line A", {0xA123}, 0x2700, 0, 10, 0x1000, 34},
      {"line F", {0xF000}, 0x2704, 0, 11, 0x1000, 34},
      {"TRAP #3", {0x4E43}, 0x2700, 0, 35, 0x1002, 34},
      {"TRAPV with V", {0x4E76}, 0x2702, 0, 7, 0x1002, 34},
      {"privileged MOVE to SR in user mode", {0x46FC, 0x0000}, 0x0000, 0, 8, 0x1000, 34},
      {"RESET in user mode", {0x4E70}, 0x0011, 0, 8, 0x1000, 34},
      {"DIVU #0", {0x80FC, 0x0000}, 0x2700, 5, 5, 0x1004, 42},
      {"CHK D1,D0 below zero", {0x4181}, 0x2700, 0xFFFF, 6, 0x1002, 40},
      {"CHK D1,D0 above bound", {0x4181}, 0x2700, 4, 6, 0x1002, 40},
  };
  for (const Case& k : cases) {
    M68kBoard b;
    b.code(k.code);
    b.set_d(0, k.d0);
    b.set_d(1, 3);
    b.set_sr(k.sr_in);
    const int cycles = b.step();
    const uint32_t sp = M68kBoard::kStack - 6;
    EXPECT_EQ(b.pc(), landing(k.vector)) << k.name;
    EXPECT_EQ(b.a(7), sp) << k.name;
    EXPECT_EQ(b.r16(sp) & 0xFFE0, k.sr_in & 0xFFE0) << k.name;
    EXPECT_EQ(b.r32(sp + 2), k.stacked_pc) << k.name;
    EXPECT_EQ(b.sr() & 0xFF00, (k.sr_in & 0x0700) | 0x2000) << k.name;
    EXPECT_EQ(cycles, k.cycles) << k.name;
  }
}

TEST(M68000Exceptions, ChkSetsNByTheBoundItBroke) {
  M68kBoard b;
  b.code({0x4181, 0x4181, 0x4181});
  b.set_d(1, 3);
  b.set_d(0, 2);
  b.step();
  EXPECT_EQ(b.pc(), 0x1002u);  // in bounds: no trap
  b.set_d(0, 0xFFFF);
  b.step();
  EXPECT_EQ(b.ccr() & N, N);
  b.code({0x4181});
  b.set_d(0, 4);
  b.step();
  EXPECT_EQ(b.ccr() & N, 0u);
}

TEST(M68000Exceptions, AddressErrorFrame) {
  struct Case {
    const char* name;
    std::initializer_list<uint16_t> code;
    uint32_t status, address, ir, stacked_pc;
  };
  const Case cases[] = {
      // status word: R/W (bit 4, 1 read), I/N (bit 3, 1 not an instruction
      // fetch), function code (5 supervisor data, 6 supervisor program)
      {"word read", {0x3010}, 0x1D, 0x2001, 0x3010, 0x1002},
      {"long write", {0x2080}, 0x0D, 0x2001, 0x2080, 0x1002},
      {"jump to odd address", {0x4ED0}, 0x16, 0x2001, 0x4ED0, 0x2001},
  };
  for (const Case& k : cases) {
    M68kBoard b;
    b.code(k.code);
    b.set_a(0, 0x2001);
    int cycles = b.step();
    if (k.code.begin()[0] == 0x4ED0) cycles = b.step();  // the fetch at the target faults
    const uint32_t sp = M68kBoard::kStack - 14;
    EXPECT_EQ(b.a(7), sp) << k.name;
    EXPECT_EQ(b.r16(sp), k.status) << k.name;
    EXPECT_EQ(b.r32(sp + 2), k.address) << k.name;
    EXPECT_EQ(b.r16(sp + 6), k.ir) << k.name;
    EXPECT_EQ(b.r16(sp + 8) & 0xFF00, 0x2700u) << k.name;
    EXPECT_EQ(b.r32(sp + 10), k.stacked_pc) << k.name;
    EXPECT_EQ(b.pc(), landing(3)) << k.name;
    EXPECT_GE(cycles, 50) << k.name;
  }
}

TEST(M68000Exceptions, DoubleFaultHalts) {
  M68kBoard b;
  b.code({0x4AFC});
  b.set_a(7, 0x7FFF);  // odd supervisor stack: the frame cannot be written
  EXPECT_GE(b.execute(100), 100);
  EXPECT_EQ(b.context().stopped, 2);
  const uint32_t pc = b.pc();
  b.set_sr(0x2000);
  b.set_line(1, CPU_LINE_ASSERT);  // a halted chip takes no interrupt
  EXPECT_EQ(b.pc(), pc);
}

TEST(M68000Exceptions, TraceAfterEachInstruction) {
  M68kBoard b;
  b.code({0x4E71});
  b.set_sr(0xA700);
  const int cycles = b.step();
  EXPECT_EQ(b.pc(), landing(9));
  EXPECT_EQ(b.sr(), 0x2700u);
  EXPECT_EQ(b.r16(M68kBoard::kStack - 6), 0xA700u);
  EXPECT_EQ(b.r32(M68kBoard::kStack - 4), 0x1002u);
  EXPECT_EQ(cycles, 4 + 34);
}

TEST(M68000Exceptions, ReturnFromExceptionRestoresUserState) {
  M68kBoard b;
  b.code({0x4E73});  // RTE
  b.set_reg(M68K_REG_USP, 0x7000);
  b.set_a(7, M68kBoard::kStack - 6);
  b.w16(M68kBoard::kStack - 6, 0x0015);
  b.w32(M68kBoard::kStack - 4, 0x3000);
  EXPECT_EQ(b.step(), 20);
  EXPECT_EQ(b.pc(), 0x3000u);
  EXPECT_EQ(b.sr(), 0x0015u);
  EXPECT_EQ(b.a(7), 0x7000u);
  EXPECT_EQ(b.reg(M68K_REG_ISP), M68kBoard::kStack);
}

TEST(M68000Exceptions, ReturnAndRestoreCcr) {
  M68kBoard b;
  b.code({0x4E77});  // RTR
  b.set_a(7, 0x7000);
  b.w16(0x7000, 0xFF1B);
  b.w32(0x7002, 0x3000);
  b.step();
  EXPECT_EQ(b.sr(), 0x271Bu);
  EXPECT_EQ(b.pc(), 0x3000u);
}

// ---- Interrupts -----------------------------------------------------------------

TEST(M68000Interrupts, TakenAtOnceWhenTheMaskAllows) {
  M68kBoard b;
  b.code({0x4E71});
  b.set_sr(0x2300);
  b.set_line(2, CPU_LINE_ASSERT);  // at or below the mask: waits
  EXPECT_EQ(b.pc(), 0x1000u);
  EXPECT_EQ(b.line(2), CPU_LINE_ASSERT);
  b.set_line(4, CPU_LINE_ASSERT);  // replaces level 2 and is taken inside this call
  EXPECT_EQ(b.pc(), landing(24 + 4));
  EXPECT_EQ(b.sr(), 0x2400u);
  EXPECT_EQ(b.r16(M68kBoard::kStack - 6), 0x2300u);
  EXPECT_EQ(b.r32(M68kBoard::kStack - 4), 0x1000u);
  EXPECT_EQ(b.line(4), CPU_LINE_CLEAR);  // autovectored: withdrawn when taken
  EXPECT_EQ(b.context().pending_level, 0);
}

TEST(M68000Interrupts, PendingLevelWaitsForTheMaskToDrop) {
  M68kBoard b;
  b.code({0x46FC, 0x2000, 0x4E71});  // MOVE #$2000,SR; NOP
  b.set_line(3, CPU_LINE_ASSERT);
  EXPECT_EQ(b.pc(), 0x1000u);
  b.step();
  EXPECT_EQ(b.pc(), 0x1004u);
  EXPECT_EQ(b.step(), 44);
  EXPECT_EQ(b.pc(), landing(27));
  EXPECT_EQ(b.r32(M68kBoard::kStack - 4), 0x1004u);
}

TEST(M68000Interrupts, ClearingAnyLineWithdrawsThePendingLevel) {
  M68kBoard b;
  b.code({0x46FC, 0x2000, 0x4E71});
  b.set_line(5, CPU_LINE_ASSERT);
  b.set_line(1, CPU_LINE_CLEAR);
  b.step();
  b.step();
  EXPECT_EQ(b.pc(), 0x1006u);
}

int g_ack_vector;
int g_ack_level;
int ack(int level) {
  g_ack_level = level;
  return g_ack_vector;
}

TEST(M68000Interrupts, AcknowledgeCallbackGivesTheVector) {
  struct Case {
    int answer;
    uint32_t vector;
  };
  const Case cases[] = {{0x40, 0x40}, {M68K_INT_ACK_AUTOVECTOR, 24 + 2}, {M68K_INT_ACK_SPURIOUS, 24}};
  for (const Case& k : cases) {
    M68kBoard b;
    cpu_info_value v{};
    v.irq_callback = ack;
    cpu_get_info(b.info(), CPU_INFO_SET_INFO).set_info(CPU_INFO_IRQ_CALLBACK, &v);
    b.code({0x4E71});
    b.set_sr(0x2000);
    g_ack_vector = k.answer;
    g_ack_level = 0;
    b.set_line(2, CPU_LINE_ASSERT);
    EXPECT_EQ(g_ack_level, 2);
    EXPECT_EQ(b.pc(), landing(k.vector));
    // With a callback the board owns the line: it stays asserted.
    EXPECT_EQ(b.line(2), CPU_LINE_ASSERT);
  }
}

int release_held(int level) {
  cpu_release_held_line(m68000_info, level);
  return M68K_INT_ACK_AUTOVECTOR;
}

TEST(M68000Interrupts, HeldLineIsReleasedByTheAcknowledge) {
  M68kBoard b;
  cpu_info_value v{};
  v.irq_callback = release_held;
  cpu_get_info(b.info(), CPU_INFO_SET_INFO).set_info(CPU_INFO_IRQ_CALLBACK, &v);
  b.code({0x4E71});
  b.set_sr(0x2000);
  b.set_line(6, CPU_LINE_HOLD);
  EXPECT_EQ(b.pc(), landing(30));
  EXPECT_EQ(b.line(6), CPU_LINE_CLEAR);
}

TEST(M68000Interrupts, LevelSevenIsTakenOnItsEdgeWhateverTheMask) {
  M68kBoard b;
  cpu_info_value v{};
  v.irq_callback = ack;
  g_ack_vector = M68K_INT_ACK_AUTOVECTOR;
  cpu_get_info(b.info(), CPU_INFO_SET_INFO).set_info(CPU_INFO_IRQ_CALLBACK, &v);
  b.w16(landing(31), 0x4E71);
  b.set_line(7, CPU_LINE_ASSERT);
  EXPECT_EQ(b.pc(), landing(31));
  b.step();  // still asserted, mask 7: not taken again
  EXPECT_EQ(b.pc(), landing(31) + 2);
  b.set_line(7, CPU_LINE_CLEAR);
  b.set_line(CPU_INPUT_LINE_NMI, CPU_LINE_ASSERT);  // the NMI line is level 7
  EXPECT_EQ(b.pc(), landing(31));
  EXPECT_EQ(b.a(7), M68kBoard::kStack - 12);
}

TEST(M68000Interrupts, StopWaitsForAnInterrupt) {
  M68kBoard b;
  b.code({0x4E72, 0x2000});  // STOP #$2000
  b.step();
  EXPECT_EQ(b.execute(100), 100);
  EXPECT_EQ(b.pc(), 0x1004u);
  b.set_line(1, CPU_LINE_ASSERT);
  EXPECT_EQ(b.pc(), landing(25));
  EXPECT_EQ(b.r32(M68kBoard::kStack - 4), 0x1004u);
  EXPECT_EQ(b.context().stopped, 0);
}

void raise_three(uint32_t, uint32_t) { m68k_raise_irq(3); }
int32_t* g_counter;
void end_slice(uint32_t, uint32_t) { *g_counter = 0; }

TEST(M68000Interrupts, LineRaisedByAHandlerIsTakenAfterTheInstruction) {
  M68kBoard b;
  cpumem_install_write(0xF00000, 0xF00001, raise_three);
  cpumem_finish_map();
  b.code({0x33C0, 0x00F0, 0x0000, 0x4E71});  // MOVE.W D0,$F00000; NOP
  b.set_sr(0x2000);
  b.execute(1);
  EXPECT_EQ(b.pc(), 0x1006u);
  b.step();
  EXPECT_EQ(b.pc(), landing(27));
  EXPECT_EQ(b.r32(M68kBoard::kStack - 4), 0x1006u);
}

TEST(M68000Interrupts, ZeroedCycleCounterEndsTheExecuteCall) {
  M68kBoard b;
  g_counter = cpu_get_info(b.info(), CPU_INFO_CYCLE_COUNTER).icount;
  ASSERT_NE(g_counter, nullptr);
  cpumem_install_write(0xF00000, 0xF00001, end_slice);
  cpumem_finish_map();
  // NOP; NOP; MOVE.W D0,$F00000; BRA.S * (spins)
  b.code({0x4E71, 0x4E71, 0x33C0, 0x00F0, 0x0000, 0x60FE});
  EXPECT_GE(b.execute(100000), 100000);
  EXPECT_EQ(b.pc(), 0x100Au);
}

// ---- Info entry -----------------------------------------------------------------

TEST(M68000Info, FactsRegistersAndTexts) {
  M68kBoard b;
  EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_CONTEXT_SIZE), static_cast<int64_t>(sizeof(m68k_context)));
  EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_ENDIANNESS), 1);
  EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM), 24);
  EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_DATA_WIDTH + CPU_SPACE_PROGRAM), 16);
  EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_INPUT_LINES), 8);
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_M68000), &m68000_info);

  for (int i = 0; i < 8; ++i) {
    b.set_d(i, 0x100 + i);
    b.set_a(i, 0x200 + i);
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_REGISTER + 14 + i), 0x100 + i);
    EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_REGISTER + 22 + i), 0x200 + i);
  }
  EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_REGISTER + 1), M68kBoard::kCode);
  EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_REGISTER + 6), 0x2700);
  EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_PC), M68kBoard::kCode);
  EXPECT_EQ(cpu_get_int(m68000_info, CPU_INFO_SP), 0x207);

  char text[CPU_INFO_TEXT_SIZE];
  cpu_info_value v{};
  v.text = text;
  m68000_info(CPU_INFO_NAME, &v);
  EXPECT_STREQ(text, "68000");
  m68000_info(CPU_INFO_REGISTER_TEXT + 1, &v);
  EXPECT_STREQ(text, "PC:001000");
  m68000_info(CPU_INFO_REGISTER_TEXT + 14, &v);
  EXPECT_STREQ(text, "D0:00000100");
  b.set_ccr(X | C);
  m68000_info(CPU_INFO_FLAGS_TEXT, &v);
  EXPECT_STREQ(text, ".S7X...C");
  m68ec020_info(CPU_INFO_NAME, &v);
  EXPECT_STREQ(text, "68EC020");
}

TEST(M68000Info, ResetLoadsStackAndProgramCounterFromTheVectors) {
  M68kBoard b;
  b.w32(0, 0x00012344);
  b.w32(4, 0x00004000);
  b.set_sr(0x0015);
  cpu_get_info(b.info(), CPU_INFO_RESET).reset();
  EXPECT_EQ(b.a(7), 0x12344u);
  EXPECT_EQ(b.pc(), 0x4000u);
  EXPECT_EQ(b.sr() & 0xFF00, 0x2700u);
}

}  // namespace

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
      {"CHK (A0),D0 above bound", {0x4190}, 0x2700, 9, 6, 0x1002, 44},  // bound 8 at (0); + 4 for (An)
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
  b.set_ccr(N);
  b.step();
  EXPECT_EQ(b.pc(), 0x1002u);  // in bounds: no trap, N cleared
  EXPECT_EQ(b.ccr() & N, 0u);
  b.set_d(0, 0xFFFF);
  b.step();
  EXPECT_EQ(b.ccr() & N, N);
  b.code({0x4181});
  b.set_d(0, 4);
  b.step();
  EXPECT_EQ(b.ccr() & N, 0u);
}

// Address errors are taken at the faulting access inside the instruction.
// The 14-byte frame, from the new stack pointer up: status word (R/W bit 4,
// I/N bit 3 = 0 inside an instruction, function code 5 supervisor data or 6
// supervisor program), access address, instruction register, SR, PC. The
// cycles are what the instruction spent before the access plus the 50 of the
// exception.
TEST(M68000Exceptions, AddressErrorFrame) {
  struct Case {
    const char* name;
    std::initializer_list<uint16_t> code;
    uint32_t status, address, stacked_pc;
    int cycles;
    uint32_t a0_after;  // A0 starts at $2001
  };
  const Case cases[] = {
      {"MOVE.W (A0),D0", {0x3010}, 0x15, 0x2001, 0x1002, 50, 0x2001},
      {"MOVE.L D0,(A0): write", {0x2080}, 0x05, 0x2001, 0x1002, 50, 0x2001},
      {"MOVE.W (A0)+,D0: A0 kept", {0x3018}, 0x15, 0x2001, 0x1002, 50, 0x2001},
      // -(An): two internal clocks first; a long is reached low word first.
      {"MOVE.L -(A0),D0", {0x2020}, 0x15, 0x1FFF, 0x1002, 52, 0x2001},
      {"MOVE.W D0,-(A0)", {0x3100}, 0x05, 0x1FFF, 0x1002, 50, 0x2001},
      {"MOVE.L D0,-(A0)", {0x2100}, 0x05, 0x1FFF, 0x1002, 50, 0x2001},
      {"ADD.W D0,(A0): read of the read-modify-write", {0xD150}, 0x15, 0x2001, 0x1002, 50, 0x2001},
      // PC-relative operands are read from program space; the displacement
      // word was fetched (4 clocks).
      {"MOVE.W $0FFF(PC),D0", {0x303A, 0x0FFF}, 0x16, 0x2001, 0x1004, 54, 0x2001},
      // Branches fault at the prefetch of the target, before JSR/BSR push.
      {"JMP (A0)", {0x4ED0}, 0x16, 0x2001, 0x2001, 50, 0x2001},
      {"JSR (A0)", {0x4E90}, 0x16, 0x2001, 0x2001, 50, 0x2001},
      {"BRA.S *+3", {0x6001}, 0x16, 0x1003, 0x1003, 52, 0x2001},
      {"BSR.S *+3", {0x6101}, 0x16, 0x1003, 0x1003, 52, 0x2001},
      // MOVEM: mask word (and, to registers, nothing more) before the first transfer.
      {"MOVEM.L D0-D1,(A0)", {0x48D0, 0x0003}, 0x05, 0x2001, 0x1004, 54, 0x2001},
      {"MOVEM.W (A0)+,D0", {0x4C98, 0x0001}, 0x15, 0x2001, 0x1004, 54, 0x2001},
      {"MOVEM.L D0,-(A0)", {0x48E0, 0x8000}, 0x05, 0x1FFF, 0x1004, 54, 0x2001},
      // ADDX -(Ay),-(Ax): the predecrement's two clocks, then the source read.
      {"ADDX.W -(A0),-(A1)", {0xD348}, 0x15, 0x1FFF, 0x1002, 52, 0x2001},
  };
  for (const Case& k : cases) {
    M68kBoard b;
    b.code(k.code);
    b.set_a(0, 0x2001);
    b.set_a(1, 0x3000);
    b.set_d(0, 0);
    b.set_ccr(N | V | C);
    const int cycles = b.step();
    const uint32_t sp = M68kBoard::kStack - 14;
    EXPECT_EQ(b.a(7), sp) << k.name;  // nothing pushed before the frame
    EXPECT_EQ(b.r16(sp), k.status) << k.name;
    EXPECT_EQ(b.r32(sp + 2), k.address) << k.name;
    EXPECT_EQ(b.r16(sp + 6), k.code.begin()[0]) << k.name;
    EXPECT_EQ(b.r16(sp + 8), 0x2700u | N | V | C) << k.name;  // condition codes untouched
    EXPECT_EQ(b.r32(sp + 10), k.stacked_pc) << k.name;
    EXPECT_EQ(b.pc(), landing(3)) << k.name;
    EXPECT_EQ(b.a(0), k.a0_after) << k.name;
    EXPECT_EQ(b.a(1), 0x3000u) << k.name;
    EXPECT_EQ(cycles, k.cycles) << k.name;
  }
}

// Returns fault at the prefetch after their pops, with what they popped in
// place; UNLK reads through An before A7 takes it.
TEST(M68000Exceptions, AddressErrorOnReturnAndUnlink) {
  struct Case {
    const char* name;
    uint16_t op;
    uint32_t frame_sr;  // SR in the RTE frame
    uint32_t status, stacked_sr;
    int cycles;
  };
  const Case cases[] = {
      {"RTS", 0x4E75, 0, 0x16, 0x2700, 8 + 50},
      {"RTR", 0x4E77, 0, 0x16, 0x2700 | X | Z, 12 + 50},
      {"RTE to user state", 0x4E73, 0x0015, 0x12, 0x0015, 12 + 50},  // user program space
  };
  for (const Case& k : cases) {
    M68kBoard b;
    b.code({k.op});
    const uint32_t top = M68kBoard::kStack - (k.op == 0x4E75 ? 4 : 6);
    b.set_a(7, top);
    if (k.op == 0x4E75) {
      b.w32(top, 0x2001);
    } else {
      b.w16(top, k.op == 0x4E77 ? (X | Z) : k.frame_sr);
      b.w32(top + 2, 0x2001);
    }
    const int cycles = b.step();
    const uint32_t sp = M68kBoard::kStack - 14;  // the pops were made
    EXPECT_EQ(b.a(7), sp) << k.name;
    EXPECT_EQ(b.r16(sp), k.status) << k.name;
    EXPECT_EQ(b.r32(sp + 2), 0x2001u) << k.name;
    EXPECT_EQ(b.r16(sp + 8), k.stacked_sr) << k.name;
    EXPECT_EQ(b.r32(sp + 10), 0x2001u) << k.name;
    EXPECT_EQ(cycles, k.cycles) << k.name;
  }

  M68kBoard b;
  b.code({0x4E5E});  // UNLK A6
  b.set_a(6, 0x2001);
  EXPECT_EQ(b.step(), 50);
  EXPECT_EQ(b.a(7), M68kBoard::kStack - 14);  // A7 was not loaded from A6
  EXPECT_EQ(b.a(6), 0x2001u);
  EXPECT_EQ(b.r16(b.a(7)), 0x15u);
}

// A handler at an odd address faults at the prefetch that ends exception
// processing: I/N is 1 and the SR is the one the first exception set up.
TEST(M68000Exceptions, AddressErrorAtAnOddHandler) {
  M68kBoard b;
  b.w32(35 * 4, 0x2001);  // TRAP #3
  b.code({0x4E43});
  b.set_sr(0x0700);  // user state
  b.set_reg(M68K_REG_ISP, M68kBoard::kStack);
  const int cycles = b.step();
  const uint32_t sp = M68kBoard::kStack - 6 - 14;
  EXPECT_EQ(b.a(7), sp);
  EXPECT_EQ(b.r16(sp), 0x1Eu);  // read, not an instruction, supervisor program
  EXPECT_EQ(b.r32(sp + 2), 0x2001u);
  EXPECT_EQ(b.r16(sp + 8), 0x2700u);
  EXPECT_EQ(b.r32(sp + 10), 0x2001u);
  EXPECT_EQ(b.r16(sp + 14), 0x0700u);  // the TRAP's own frame below it
  EXPECT_EQ(b.pc(), landing(3));
  EXPECT_EQ(cycles, 34 - 8 + 50);  // the TRAP without its two prefetches, then the error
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
  b.set_line(4, CPU_LINE_ASSERT);  // the higher level is taken inside this call
  EXPECT_EQ(b.pc(), landing(24 + 4));
  EXPECT_EQ(b.sr(), 0x2400u);
  EXPECT_EQ(b.r16(M68kBoard::kStack - 6), 0x2300u);
  EXPECT_EQ(b.r32(M68kBoard::kStack - 4), 0x1000u);
  EXPECT_EQ(b.line(4), CPU_LINE_CLEAR);  // autovectored: withdrawn when taken
  EXPECT_EQ(b.context().pending_level, 2);  // line 2 still asserted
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

// The board's lines as the processor's three priority inputs see them: the
// highest line asserted, whichever was asserted or cleared last. The
// handlers at the autovectors run NOP; the acknowledge leaves the lines to
// the board, which clears them as a handler's write would.
int keep_lines(int) { return M68K_INT_ACK_AUTOVECTOR; }

TEST(M68000Interrupts, PendingLevelIsTheHighestLineAsserted) {
  enum Op { kAssert, kClear, kStep };
  struct Step {
    Op op;
    int line;            // the line for kAssert / kClear
    uint32_t landed_at;  // after kStep: the autovector landed on, 0 none
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"6 and 3 asserted, 3 cleared: 6 is taken",
       {{kAssert, 6, 0}, {kAssert, 3, 0}, {kClear, 3, 0}, {kStep, 0, 24 + 6}}},
      {"3 then 6: 6 first, 3 once the handler clears 6",
       {{kAssert, 3, 0}, {kAssert, 6, 0}, {kStep, 0, 24 + 6}, {kClear, 6, 0}, {kStep, 0, 24 + 3}}},
      {"a lower line asserted later does not hide a higher one",
       {{kAssert, 5, 0}, {kAssert, 2, 0}, {kStep, 0, 24 + 5}}},
      {"clearing an unasserted line leaves the level", {{kAssert, 4, 0}, {kClear, 1, 0}, {kStep, 0, 24 + 4}}},
      {"all cleared: nothing is taken", {{kAssert, 4, 0}, {kAssert, 2, 0}, {kClear, 4, 0}, {kClear, 2, 0},
                                          {kStep, 0, 0}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    M68kBoard b;
    cpu_info_value v{};
    v.irq_callback = keep_lines;
    cpu_get_info(b.info(), CPU_INFO_SET_INFO).set_info(CPU_INFO_IRQ_CALLBACK, &v);
    for (int level = 1; level <= 7; ++level) b.w16(landing(24 + static_cast<uint32_t>(level)), 0x4E71);
    b.code({0x4E71, 0x4E71, 0x4E71, 0x4E71});
    b.set_sr(0x2700);  // masked while the lines are set up
    for (const Step& s : k.steps) {
      if (s.op == kAssert) b.set_line(s.line, CPU_LINE_ASSERT);
      if (s.op == kClear) b.set_line(s.line, CPU_LINE_CLEAR);
      if (s.op != kStep) continue;
      // Lower the mask to 0 and run one instruction (or interrupt entry).
      b.set_sr(0x2000);
      b.step();
      if (s.landed_at)
        EXPECT_EQ(b.pc(), landing(s.landed_at)) << "mask 0, one step";
      else
        EXPECT_EQ(b.pc(), M68kBoard::kCode + 2);
      b.set_sr(0x2700);
    }
  }
}

// ---- Bus error ------------------------------------------------------------------

// A device that answers every access with BERR, as a board's handler does
// with the 68000's bus-error input: asserted and at once cleared.
void raise_bus_error() {
  cpu_set_input_line(m68000_info, M68K_LINE_BUS_ERROR, CPU_LINE_ASSERT);
  cpu_set_input_line(m68000_info, M68K_LINE_BUS_ERROR, CPU_LINE_CLEAR);
}
uint32_t faulting_read(uint32_t) {
  raise_bus_error();
  return 0xFF;
}
void faulting_write(uint32_t, uint32_t) { raise_bus_error(); }

// The bus-error handler reads its frame: D1 the access address, D2 the
// status word, D3 the instruction register, D4 the stacked PC.
void install_frame_reader(M68kBoard& b) {
  b.code({0x6000, 0x2000 - 0x40A}, 0x408);  // vector 2's landing: BRA.W $2000
  b.code({0x222F, 0x0002,                    // MOVE.L 2(A7),D1
          0x342F, 0x0000,                    // MOVE.W 0(A7),D2
          0x362F, 0x0006,                    // MOVE.W 6(A7),D3
          0x282F, 0x000A,                    // MOVE.L 10(A7),D4
          0x60FE},                           // BRA.S *
         0x2000);
}

TEST(M68000BusError, HandlerSeesTheFaultFrameOfTheAccessBerrEnded) {
  struct Case {
    const char* name;
    uint16_t opcode;  // MOVE.W $F00000,D0 or MOVE.W D0,$F00000
    uint32_t status;  // R/W, I/N, function code (supervisor data 5)
  };
  const Case cases[] = {{"read", 0x3039, 0x10 | 5}, {"write", 0x33C0, 0x00 | 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    M68kBoard b;
    cpumem_install_read(0xF00000, 0xF00001, faulting_read);
    cpumem_install_write(0xF00000, 0xF00001, faulting_write);
    cpumem_finish_map();
    install_frame_reader(b);
    b.code({k.opcode, 0x00F0, 0x0000, 0x7001});  // ...; MOVEQ #1,D0
    b.set_d(0, 0x1234);
    b.step();
    EXPECT_EQ(b.pc(), landing(2));
    EXPECT_EQ(b.a(7), M68kBoard::kStack - 14);
    b.execute(200);
    EXPECT_EQ(b.d(1), 0xF00000u);
    EXPECT_EQ(b.d(2), k.status);
    EXPECT_EQ(b.d(3), k.opcode);
    EXPECT_GE(b.d(4), M68kBoard::kCode + 2);
    EXPECT_LE(b.d(4), M68kBoard::kCode + 6);
    EXPECT_EQ(b.d(0), 0x1234u);  // the instruction stopped at the fault
    EXPECT_EQ(b.line(M68K_LINE_BUS_ERROR), CPU_LINE_CLEAR);
  }
}

TEST(M68000BusError, AssertedBetweenInstructionsFaultsTheNextFetch) {
  M68kBoard b;
  install_frame_reader(b);
  b.code({0x4E71, 0x4E71});
  b.step();
  raise_bus_error();
  EXPECT_EQ(b.pc(), M68kBoard::kCode + 2);  // nothing happens outside the bus
  b.step();
  EXPECT_EQ(b.pc(), landing(2));
  b.execute(200);
  EXPECT_EQ(b.d(1), M68kBoard::kCode + 2);
  EXPECT_EQ(b.d(2), 0x10u | 6);  // a read in supervisor program space
  // Taken once: the handler's own accesses do not fault.
  EXPECT_EQ(b.pc(), 0x2010u);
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

// The unprefixed Z180 instructions against hand-worked results: flags,
// cycles, the order of memory accesses, ports, replaced cycle tables and the
// busy-loop skips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpu/cores/z180/z180_board.h"

namespace {

using namespace z180_test;

using Z180Instructions = core_test;

// ---- Flags --------------------------------------------------------------------------------

TEST_F(Z180Instructions, FlagResults) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t af;
    uint16_t result_af;
  } cases[] = {
      // CP: F5 and F3 from the difference 28h, not from the operand.
      {"CP 10h, A 38h", {0xFE, 0x10}, 0x3800, 0x382A},
      {"CP 28h, A 28h", {0xFE, 0x28}, 0x2800, 0x2842},
      // RRCA: C, F5 and F3 from A before the rotate; S, Z, PV kept.
      {"RRCA, A 29h", {0x0F}, 0x2900, 0x9429},
      {"RRCA keeps S Z PV", {0x0F}, 0x29FF, 0x94ED},
      {"RLCA, A 81h", {0x07}, 0x81C4, 0x03C5},
      {"RLA, A 80h", {0x17}, 0x8000, 0x0001},
      {"RRA, A 01h with C", {0x1F}, 0x0101, 0x8001},
      {"DAA after 27h + 15h", {0xC6, 0x15, 0x27}, 0x2700, 0x4214},
      {"DAA after 15h - 06h", {0xD6, 0x06, 0x27}, 0x1500, 0x090E},
      {"CPL", {0x2F}, 0x5A00, 0xA532},
      {"SCF", {0x37}, 0x28C4, 0x28ED},
      {"CCF with C", {0x3F}, 0x0001, 0x0010},
      {"CCF without C", {0x3F}, 0x0000, 0x0001},
      {"INC A 7Fh keeps C", {0x3C}, 0x7F01, 0x8095},
      {"DEC A 80h", {0x3D}, 0x8000, 0x7F3E},
      {"ADD A,01h at FFh", {0xC6, 0x01}, 0xFF00, 0x0051},
      {"ADC A,00h at 7Fh with C", {0xCE, 0x00}, 0x7F01, 0x8094},
      {"SUB 01h at 00h", {0xD6, 0x01}, 0x0000, 0xFFBB},
      {"SBC A,00h at 80h with C", {0xDE, 0x00}, 0x8001, 0x7F3E},
      {"AND 0Fh at F0h", {0xE6, 0x0F}, 0xF000, 0x0054},
      {"XOR A", {0xAF}, 0x1200, 0x0044},
      {"OR 80h at 01h", {0xF6, 0x80}, 0x0100, 0x8184},
      {"IN A,(n) keeps F", {0xDB, 0x80}, 0x01D7, 0x5AD7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(0x100, c.bytes);
    set_reg(Z180_AF, c.af);
    const uint16_t end = static_cast<uint16_t>(0x100 + c.bytes.size());
    while (reg(Z180_PC) != end) step();
    EXPECT_EQ(reg(Z180_AF), c.result_af) << std::hex << reg(Z180_AF);
  }
}

TEST_F(Z180Instructions, AddHlSetsHAndCAndClearsF5F3N) {
  const struct {
    uint16_t hl, rr;
    uint8_t opcode;
    uint8_t f;
    uint16_t result;
    uint8_t result_f;
  } cases[] = {
      {0x0FFF, 0x0001, 0x19, 0xFF, 0x1000, 0xD4},  // ADD HL,DE: H; S Z PV kept
      {0x0FFF, 0x0001, 0x19, 0x00, 0x1000, 0x10},
      {0x8000, 0x8000, 0x29, 0x2A, 0x0000, 0x01},  // ADD HL,HL: C, N F5 F3 cleared
      {0x3A28, 0x0000, 0x09, 0x00, 0x3A28, 0x00},  // F5 and F3 never come from H
  };
  for (const auto& c : cases) {
    program(0x100, {c.opcode});
    set_reg(Z180_HL, c.hl);
    set_reg(Z180_DE, c.rr);
    set_reg(Z180_BC, c.rr);
    set_reg(Z180_AF, c.f);
    step();
    EXPECT_EQ(reg(Z180_HL), c.result);
    EXPECT_EQ(reg(Z180_AF) & 0xFF, c.result_f) << std::hex << c.hl << " + " << c.rr;
  }
}

// ---- Cycles and control flow ------------------------------------------------------------------

TEST_F(Z180Instructions, BranchCyclesAndTargets) {
  b.load(0x7FFE, {0x34, 0x12});  // a return address on the stack
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t f;
    uint8_t b;
    int cycles;
    uint16_t pc;
  } cases[] = {
      {"JR NZ not taken", {0x20, 0x10}, 0x40, 0, 6, 0x0102},
      {"JR NZ taken", {0x20, 0x10}, 0x00, 0, 8, 0x0112},
      {"JR C back", {0x38, 0xFC}, 0x01, 0, 8, 0x00FE},
      {"JR e", {0x18, 0x10}, 0x00, 0, 8, 0x0112},
      {"DJNZ at B 1", {0x10, 0x10}, 0x00, 1, 7, 0x0102},
      {"DJNZ taken", {0x10, 0x10}, 0x00, 2, 9, 0x0112},
      {"JP Z not taken", {0xCA, 0x00, 0x20}, 0x00, 0, 6, 0x0103},
      {"JP Z taken", {0xCA, 0x00, 0x20}, 0x40, 0, 9, 0x2000},
      {"JP PE taken", {0xEA, 0x00, 0x20}, 0x04, 0, 9, 0x2000},
      {"JP M not taken", {0xFA, 0x00, 0x20}, 0x7F, 0, 6, 0x0103},
      {"JP nn", {0xC3, 0x00, 0x20}, 0x00, 0, 9, 0x2000},
      {"CALL NZ not taken", {0xC4, 0x00, 0x20}, 0x40, 0, 6, 0x0103},
      {"CALL NZ taken", {0xC4, 0x00, 0x20}, 0x00, 0, 16, 0x2000},
      {"CALL nn", {0xCD, 0x00, 0x20}, 0x00, 0, 16, 0x2000},
      {"RET C not taken", {0xD8}, 0x00, 0, 5, 0x0101},
      {"RET C taken", {0xD8}, 0x01, 0, 10, 0x1234},
      {"RET P taken", {0xF0}, 0x00, 0, 10, 0x1234},
      {"RET", {0xC9}, 0x00, 0, 9, 0x1234},
      {"RST 28h", {0xEF}, 0x00, 0, 11, 0x0028},
      {"JP (HL)", {0xE9}, 0x00, 0, 3, 0x4567},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(0x100, c.bytes);
    set_reg(Z180_SP, 0x7FFE);
    set_reg(Z180_AF, c.f);
    set_reg(Z180_BC, c.b << 8);
    set_reg(Z180_HL, 0x4567);
    EXPECT_EQ(step(), c.cycles);
    EXPECT_EQ(reg(Z180_PC), c.pc);
  }
  // The calls and the RST pushed the address after themselves.
  program(0x100, {0xCD, 0x00, 0x20});
  set_reg(Z180_SP, 0x8000);
  step();
  EXPECT_EQ(b[0x7FFE], 0x03);
  EXPECT_EQ(b[0x7FFF], 0x01);
}

// ---- Memory accesses in order -----------------------------------------------------------------

TEST_F(Z180Instructions, WordsAndExchangesAccessMemoryLowByteFirst) {
  b.log_accesses(0x07000, 0x07FFF);
  b.load(0x7FFE, {0x11, 0x22});
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<memory_access> expected;
  } cases[] = {
      {"PUSH BC", {0xC5}, {{'w', 0x7FFC, 0xCD}, {'w', 0x7FFD, 0xAB}}},
      {"POP DE", {0xD1}, {{'r', 0x7FFE, 0x11}, {'r', 0x7FFF, 0x22}}},
      {"EX (SP),HL", {0xE3}, {{'r', 0x7FFE, 0x11}, {'r', 0x7FFF, 0x22}, {'w', 0x7FFE, 0x34}, {'w', 0x7FFF, 0x12}}},
      {"LD (nn),HL", {0x22, 0x10, 0x70}, {{'w', 0x7010, 0x34}, {'w', 0x7011, 0x12}}},
      {"LD HL,(nn)", {0x2A, 0xFE, 0x7F}, {{'r', 0x7FFE, 0x11}, {'r', 0x7FFF, 0x22}}},
      {"INC (HL)", {0x21, 0x00, 0x70, 0x34}, {{'r', 0x7000, 0x00}, {'w', 0x7000, 0x01}}},
      {"LD (HL),n", {0x21, 0x00, 0x70, 0x36, 0x99}, {{'w', 0x7000, 0x99}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    b.load(0x7FFE, {0x11, 0x22});
    program(0x100, c.bytes);
    set_reg(Z180_SP, 0x7FFE);
    set_reg(Z180_BC, 0xABCD);
    set_reg(Z180_HL, 0x1234);
    accesses.clear();
    const uint16_t end = static_cast<uint16_t>(0x100 + c.bytes.size());
    while (reg(Z180_PC) != end) step();
    EXPECT_EQ(accesses, c.expected);
  }
  EXPECT_EQ(reg(Z180_HL), 0x7000);
}

TEST_F(Z180Instructions, WordAddressesWrapWithinTheLogicalSpace) {
  // LD (FFFFh),HL puts H at 0000h; POP at SP FFFFh takes its high byte from 0000h.
  program(0x100, {0x21, 0xCD, 0xAB, 0x22, 0xFF, 0xFF, 0x31, 0xFF, 0xFF, 0xC1});
  for (int i = 0; i < 4; ++i) step();
  EXPECT_EQ(b[0xFFFF], 0xCD);
  EXPECT_EQ(b[0x0000], 0xAB);
  EXPECT_EQ(reg(Z180_BC), 0xABCD);
  EXPECT_EQ(reg(Z180_SP), 0x0001);
}

TEST_F(Z180Instructions, ExchangesSwapWholeRegisters) {
  program(0x100, {0x08, 0xD9, 0xEB});  // EX AF,AF'; EXX; EX DE,HL
  const int regs[] = {Z180_AF, Z180_BC, Z180_DE, Z180_HL, Z180_AF2, Z180_BC2, Z180_DE2, Z180_HL2};
  for (int i = 0; i < 8; ++i) set_reg(regs[i], 0x1111 * (i + 1));
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(reg(Z180_AF), 0x5555);
  EXPECT_EQ(reg(Z180_AF2), 0x1111);
  EXPECT_EQ(reg(Z180_BC), 0x6666);
  EXPECT_EQ(reg(Z180_DE), 0x8888);  // HL' after EXX, then swapped with DE
  EXPECT_EQ(reg(Z180_HL), 0x7777);
  EXPECT_EQ(reg(Z180_BC2), 0x2222);
  EXPECT_EQ(reg(Z180_DE2), 0x3333);
  EXPECT_EQ(reg(Z180_HL2), 0x4444);
}

// ---- Ports ---------------------------------------------------------------------------------------

TEST_F(Z180Instructions, PortAddressHasAInItsHighByte) {
  // IN A,(3Fh) with A = 0 reads the internal ICR (0), with A = 1 port 013Fh.
  program(0x100, {0xDB, 0x3F, 0x57, 0x3E, 0x01, 0xDB, 0x3F, 0x3E, 0x12, 0xD3, 0x34});
  set_reg(Z180_AF, 0x0000);
  for (int i = 0; i < 6; ++i) step();
  EXPECT_EQ(reg(Z180_DE) >> 8, 0x00);
  EXPECT_EQ(port_reads, (std::vector<uint16_t>{0x003F, 0x013F}));  // the internal read is mirrored
  EXPECT_EQ(port_writes, (std::vector<port_access>{{0x1234, 0x12}}));
  EXPECT_EQ(io(Z180_ICR), 0x00);
}

// ---- Cycle tables -------------------------------------------------------------------------------------

TEST_F(Z180Instructions, ReplacedCycleTablesChargeTheNextInstruction) {
  static uint8_t fives[256];
  std::fill(std::begin(fives), std::end(fives), uint8_t{5});
  const struct {
    int table;
    std::vector<uint8_t> bytes;
    int default_cycles;
    int replaced_cycles;
  } cases[] = {
      {Z180_TABLE_OP, {0x00}, 3, 5},
      {Z180_TABLE_CB, {0xCB, 0x06}, 13, 5},
      {Z180_TABLE_CB, {0xCB, 0x46}, 9, 5},
      {Z180_TABLE_ED, {0xED, 0x4C}, 17, 5},
      {Z180_TABLE_XY, {0xDD, 0x21}, 12, 5},
      {Z180_TABLE_XY, {0xFD, 0xE9}, 6, 5},
      {Z180_TABLE_EX, {0x20, 0x00}, 8, 6 + 5},  // JR NZ taken
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "table " << c.table << " opcode " << std::hex << int{c.bytes.back()});
    const uint8_t* original = cycle_table(c.table);
    set_reg(Z180_AF, 0);
    program(0x100, c.bytes);
    EXPECT_EQ(step(), c.default_cycles);
    set_cycle_table(c.table, fives);
    EXPECT_EQ(cycle_table(c.table), fives);
    program(0x100, c.bytes);
    EXPECT_EQ(step(), c.replaced_cycles);
    set_cycle_table(c.table, nullptr);  // null puts the default back
    EXPECT_EQ(cycle_table(c.table), original);
  }
  // DD CB d op is charged from the fifth table: 19 or 15 by default.
  EXPECT_EQ(cycle_table(Z180_TABLE_XYCB)[0x06], 19);
  EXPECT_EQ(cycle_table(Z180_TABLE_XYCB)[0x46], 15);
  EXPECT_EQ(cycle_table(Z180_TABLE_OP)[0xDD], 0);
}

TEST_F(Z180Instructions, PrefixFetchIsAnOpcodeFetch) {
  program(0, {0xCB, 0x00, 0xED, 0x00});
  step();
  EXPECT_EQ(reg(Z180_R), 2);
  EXPECT_EQ(reg(Z180_PC), 2);
  EXPECT_EQ(cpu_get_int(z180_info, CPU_INFO_PREV_PC), 0);
}

// ---- Busy-loop skips ------------------------------------------------------------------------------------

TEST_F(Z180Instructions, JumpToItselfTakesTheRestOfTheCallAtOnce) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int cycles;
    int run;
    int r;
  } cases[] = {
      // JR $ (K 8) finds 100 left: R + 12, 4 left; one more JR ends 4 beyond.
      {"JR $", {0x18, 0xFE}, 108, 112, 2 + 12},
      {"JP $", {0xC3, 0x00, 0x00}, 100, 108, 2 + 10},
      // NOP; JR $-1: after NOP (3) and JR (8), 89 left: 7 pairs of 11, then
      // NOP, JR, NOP run.
      {"NOP; JR back", {0x00, 0x18, 0xFD}, 100, 102, 2 + 14 + 3},
      // LD SP,nn (9); JR $-3: 83 left after the first pair, 4 pairs of 17.
      {"LD SP,nn; JR back", {0x31, 0x00, 0x80, 0x18, 0xFB}, 100, 102, 2 + 8 + 2},
      {"NOP; JP back", {0x00, 0xC3, 0x00, 0x00}, 101, 108, 2 + 14 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_core();
    program(0, c.bytes);
    EXPECT_EQ(z180_execute(c.cycles), c.run);
    EXPECT_EQ(reg(Z180_R), c.r);
  }
}

TEST_F(Z180Instructions, JumpSkipsWaitWhileAnInterruptIsDue) {
  // EI; JR $-1 with INT0 waiting: the JR after EI skips nothing, then the
  // interrupt is accepted.
  set_reg(Z180_IM, 1);
  set_line(Z180_INT0, 1);
  program(0, {0xFB, 0x18, 0xFD});
  EXPECT_EQ(z180_execute(1), 3 + 8 + 13);
  EXPECT_EQ(reg(Z180_PC), 0x0038);
  EXPECT_EQ(reg(Z180_R), 2);

  // Without a line, EI; JR back is a skipped pair like NOP; JR back.
  fresh_core();
  program(0, {0xFB, 0x18, 0xFD});
  EXPECT_EQ(z180_execute(100), 102);
  EXPECT_EQ(reg(Z180_R), 2 + 14 + 3);
}

TEST_F(Z180Instructions, CountedLoopSkipsPassesOfDecTestAndJump) {
  // DEC BC; LD A,B; OR C; JR NZ,-5 with BC 1000 and 1000 cycles left after
  // the DEC: a pass costs 4 + 4 + 6 + 2 = 16, so 62 passes go (BC 937, 8 left,
  // R + 248) and LD and OR then run normally.
  program(0, {0x0B, 0x78, 0xB1, 0x20, 0xFB});
  set_reg(Z180_BC, 1000);
  EXPECT_EQ(z180_execute(4 + 1000), 1004);
  EXPECT_EQ(reg(Z180_BC), 937);
  EXPECT_EQ(reg(Z180_PC), 3);  // on the JR
  EXPECT_EQ(context().r, 1 + 248 + 2);

  // Each form with 500 in its pair and 1601 cycles left after the DEC: a
  // skipped pass of 16 cycles leaves 399, of 17 (JP NZ) 405; a loop that is
  // not skipped counts down once per pass of at least 20 cycles.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int pair;
    int64_t result;
  } forms[] = {
      {"BC, OR C", {0x0B, 0x78, 0xB1, 0x20, 0xFB}, Z180_BC, 399},
      {"BC, OR B", {0x0B, 0x79, 0xB0, 0x20, 0xFB}, Z180_BC, 399},
      {"DE, OR E", {0x1B, 0x7A, 0xB3, 0x20, 0xFB}, Z180_DE, 399},
      {"DE, OR D", {0x1B, 0x7B, 0xB2, 0x20, 0xFB}, Z180_DE, 399},
      {"HL, OR L", {0x2B, 0x7C, 0xB5, 0x20, 0xFB}, Z180_HL, 399},
      {"HL, OR H", {0x2B, 0x7D, 0xB4, 0x20, 0xFB}, Z180_HL, 399},
      {"BC, JP NZ", {0x0B, 0x78, 0xB1, 0xC2, 0x00, 0x02}, Z180_BC, 405},
      // JR NZ,-6 lands on a NOP before the DEC: passes of 23 cycles, 70 DECs.
      {"JR NZ elsewhere", {0x0B, 0x78, 0xB1, 0x20, 0xFA}, Z180_BC, 430},
      {"JP NZ past the DEC", {0x0B, 0x78, 0xB1, 0xC2, 0x01, 0x02}, Z180_BC, 499},
      // D and E are 0: the test ends the loop at once.
      {"the other pair's test", {0x0B, 0x7A, 0xB3, 0x20, 0xFB}, Z180_BC, 499},
      {"DEC SP", {0x3B, 0x78, 0xB1, 0x20, 0xFB}, Z180_SP, 499},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.what);
    fresh_core();
    b.fill(0x0100, 0x200, 0x00);
    program(0x0200, f.bytes);
    set_reg(f.pair, 500);
    z180_execute(4 + 1601);
    EXPECT_EQ(reg(f.pair), f.result);
  }
}

TEST_F(Z180Instructions, CountedLoopLeavesTheLastPassesToTheProgram) {
  // BC 2 before the DEC leaves 1: the skip needs at least 2.
  program(0, {0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x76});
  set_reg(Z180_BC, 2);
  z180_execute(1000);
  EXPECT_EQ(reg(Z180_BC), 0);
  EXPECT_EQ(reg(Z180_PC), 5);
  // A count larger than the budget: it goes on in the next call.
  fresh_core();
  program(0, {0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x76});
  set_reg(Z180_BC, 60000);
  z180_execute(1000);
  EXPECT_GT(reg(Z180_BC), 50000);
  for (int i = 0; i < 2000 && reg(Z180_HALT) == 0; ++i) z180_execute(1000);
  EXPECT_EQ(reg(Z180_BC), 0);
  EXPECT_EQ(reg(Z180_AF) & 0xFF40, 0x0040);  // A 0 and Z from the last OR
}

TEST_F(Z180Instructions, HaltBurnsTheRestOfTheCall) {
  program(0, {0x76});
  EXPECT_EQ(z180_execute(13), 15);  // 10 left after HALT: 4 steps of 3
  EXPECT_EQ(cycles_left(), -2);
  EXPECT_EQ(reg(Z180_R), 1 + 4);
  EXPECT_EQ(reg(Z180_PC), 0);
  EXPECT_EQ(reg(Z180_HALT), 1);
}

// Loops that the skips shorten end with the registers (R aside) and memory
// of the same program run one instruction per call, where no skip gets any
// cycles.
TEST_F(Z180Instructions, SkippedLoopsEndAsTheyWouldInstructionByInstruction) {
  const std::vector<uint8_t> program_bytes = {
      0x01, 0xE8, 0x03,        // LD BC,1000
      0x0B, 0x78, 0xB1, 0x20, 0xFB,  // DEC BC; LD A,B; OR C; JR NZ,-5
      0x11, 0x2C, 0x01,        // LD DE,300
      0x1B, 0x7B, 0xB2, 0x20, 0xFB,  // DEC DE; LD A,E; OR D; JR NZ,-5
      0x21, 0xF4, 0x01,        // LD HL,500
      0x2B, 0x7C, 0xB5, 0xC2, 0x13, 0x00,  // DEC HL; LD A,H; OR L; JP NZ,0013h
      0x32, 0x00, 0x40,        // LD (4000h),A
      0x76,                    // HALT
  };
  struct end_state {
    int64_t af, bc, de, hl, sp, pc;
    uint8_t stored;
  };
  auto run = [&](int slice) {
    fresh_core();
    set_reg(Z180_SP, 0x8000);
    b.fill(0x4000, 1, 0xEE);
    program(0, program_bytes);
    for (int i = 0; i < 100000 && reg(Z180_HALT) == 0; ++i) z180_execute(slice);
    return end_state{reg(Z180_AF), reg(Z180_BC), reg(Z180_DE), reg(Z180_HL), reg(Z180_SP), reg(Z180_PC), b[0x4000]};
  };
  const end_state skipped = run(5000);
  const end_state stepped = run(1);
  EXPECT_EQ(skipped.af, stepped.af);
  EXPECT_EQ(skipped.bc, 0);
  EXPECT_EQ(stepped.bc, 0);
  EXPECT_EQ(skipped.de, stepped.de);
  EXPECT_EQ(skipped.hl, stepped.hl);
  EXPECT_EQ(skipped.sp, stepped.sp);
  EXPECT_EQ(skipped.pc, stepped.pc);
  EXPECT_EQ(skipped.pc, 0x1C);
  EXPECT_EQ(skipped.stored, 0x00);
  EXPECT_EQ(stepped.stored, 0x00);
}

}  // namespace

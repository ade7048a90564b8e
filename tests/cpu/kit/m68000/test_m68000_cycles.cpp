// Instruction times of the 68000 manual's execution time tables, a sample of
// each group.
#include "tests/cpu/kit/m68000/m68k_fixture.h"

namespace {

// Compares the cycle count returned by a single step with the expected clocks of the instruction.
// Plain tables go through expect_cycles, which gives rows the same registers on a new board; tests
// whose time depends on operands, flags or the stack set those up themselves. Division is held
// between bounds instead of matched exactly. The closing tests, outside the namespace, give a
// branch to itself a larger budget and check the total, the PC and a pending trace.
struct CycleCase {
  const char* name;
  std::initializer_list<uint16_t> code;
  int cycles;
};

// The register values apply to the whole table, so a row that needs a different D0, D1 or flags
// belongs in another call or another test.
void expect_cycles(const CycleCase* cases, size_t n, uint32_t d0 = 0, uint32_t d1 = 0, uint32_t ccr = 0) {
  for (size_t i = 0; i < n; ++i) {
    const CycleCase& k = cases[i];
    M68kBoard b;
    b.code(k.code);
    // Both pointers are even and well inside RAM, because a word or long access at an odd address
    // raises an address error on the 68000 and would change the time.
    b.set_a(0, 0x2000);
    b.set_a(1, 0x3000);
    b.set_d(0, d0);
    b.set_d(1, d1);
    b.set_ccr(ccr);
    EXPECT_EQ(b.step(), k.cycles) << k.name;
  }
}

TEST(M68000Cycles, Moves) {
  // Block moves grow with the register count: MOVEM.L D0-D3,-(A7) is 8 + 4 * 8 = 40 clocks and
  // MOVEM.W (A7)+,D0-D1 is 12 + 2 * 4 = 20.
  static const CycleCase cases[] = {
      {"MOVE.W D1,D0", {0x3001}, 4},
      {"MOVE.L (A0),D0", {0x2010}, 12},
      {"MOVE.W (A0)+,(A1)+", {0x32D8}, 12},
      {"MOVE.L -(A0),-(A1)", {0x2320}, 22},
      {"MOVE.W d16(A0),abs.L", {0x33E8, 0x0010, 0x0000, 0x3000}, 24},
      {"MOVE.B d8(A0,D1),d16(A1)", {0x1370, 0x1000, 0x0004}, 22},
      {"MOVE.L #imm,D0", {0x203C, 0x1234, 0x5678}, 12},
      {"MOVEA.L (A0),A2", {0x2450}, 12},
      {"MOVEQ", {0x7001}, 4},
      {"MOVEM.L D0-D3,-(A7)", {0x48E7, 0xF000}, 40},
      {"MOVEM.W (A7)+,D0-D1", {0x4C9F, 0x0003}, 20},
      {"MOVEM.L d16(A0),D0/A1", {0x4CE8, 0x0201, 0x0010}, 32},
      {"MOVEP.W", {0x0188, 0x0000}, 16},
      {"MOVEP.L", {0x01C8, 0x0000}, 24},
      {"MOVE to SR", {0x46FC, 0x2700}, 16},
      {"MOVE SR,D0", {0x40C0}, 6},
      {"EXG", {0xC141}, 6},
      {"SWAP", {0x4840}, 4},
      {"LEA d8(A0,D0),A2", {0x45F0, 0x0000}, 12},
      {"PEA abs.W", {0x4878, 0x2000}, 16},
      {"LINK", {0x4E56, 0x0000}, 16},
      {"UNLK", {0x4E5E}, 12},
  };
  expect_cycles(cases, std::size(cases));
}

TEST(M68000Cycles, Arithmetic) {
  // A long ADD into a register costs 6 plus the source fetch, and 2 more when the source is a
  // register or immediate. So (A0) gives 6 + 8 = 14 and D1 gives 6 + 2 = 8.
  static const CycleCase cases[] = {
      {"ADD.W (A0),D0", {0xD050}, 8},
      {"ADD.L D1,D0", {0xD081}, 8},
      {"ADD.L (A0),D0", {0xD090}, 14},
      {"ADD.W D0,(A0)", {0xD150}, 12},
      {"ADD.L D0,(A0)", {0xD190}, 20},
      {"ADDA.W D1,A0", {0xD0C1}, 8},
      {"ADDA.L (A1),A0", {0xD1D1}, 14},
      {"CMPA.L D1,A0", {0xB1C1}, 6},
      {"CMP.L D1,D0", {0xB081}, 6},
      {"AND.L #imm,D0", {0xC0BC, 0, 0}, 16},
      {"ADDI.L #,D0", {0x0680, 0, 1}, 16},
      {"ADDI.W #,(A0)", {0x0650, 1}, 16},
      {"CMPI.L #,D0", {0x0C80, 0, 1}, 14},
      {"ANDI.L #,D0", {0x0280, 0, 1}, 16},
      {"ORI.L #,D0", {0x0080, 0, 1}, 16},
      {"ORI.B #,D0", {0x0000, 0}, 8},
      {"EORI.W #,D0", {0x0A40, 1}, 8},
      {"ANDI.B #,D0", {0x0200, 1}, 8},
      {"TAS (A0)", {0x4AD0}, 14},
      {"TAS -(A0)", {0x4AE0}, 16},
      {"CMPI.B #,(A0)", {0x0C10, 1}, 12},
      {"ADDQ.W #1,D0", {0x5240}, 4},
      {"ADDQ.L #1,A0", {0x5288}, 8},
      {"ADDQ.L #1,(A0)", {0x5290}, 20},
      {"CLR.L D0", {0x4280}, 6},
      {"CLR.W (A0)", {0x4250}, 12},
      {"NEG.L D0", {0x4480}, 6},
      {"NOT.B (A0)+", {0x4618}, 12},
      {"TST.W (A0)", {0x4A50}, 8},
      {"TAS D0", {0x4AC0}, 4},
      {"ABCD D1,D0", {0xC101}, 6},
      {"ABCD -(A1),-(A0)", {0xC109}, 18},
      {"ADDX.L D1,D0", {0xD181}, 8},
      {"ADDX.L -(A1),-(A0)", {0xD189}, 30},
      {"CMPM.W (A1)+,(A0)+", {0xB149}, 12},
      {"NBCD (A0)", {0x4810}, 12},
  };
  expect_cycles(cases, std::size(cases));
}

TEST(M68000Cycles, ShiftsAndBits) {
  // Register shifts cost 6 + 2n for byte and word and 8 + 2n for long: LSL.W #3 takes 12, and
  // ROR.L by 10 takes 28.
  static const CycleCase cases[] = {
      {"LSL.W #3,D0", {0xE748}, 12},
      {"ROR.L D1,D0 (D1 = 10)", {0xE2B8}, 28},
      {"ASL.W (A0)", {0xE1D0}, 12},
      {"BTST #,D0", {0x0800, 3}, 10},
      // Register forms: the manual gives the maximum, reached from bit 16 on.
      {"BSET D1,D0 (bit 10)", {0x03C0}, 6},
      {"BSET #16,D0", {0x08C0, 16}, 12},
      {"BCLR D1,D0", {0x0380}, 8},
      {"BCHG #20,D0", {0x0840, 20}, 12},
      {"BCLR #3,(A0)", {0x0890, 3}, 16},
      {"BTST D1,(A0)", {0x0310}, 8},
      {"BTST D1,#imm", {0x033C, 0x00FF}, 10},
  };
  // D1 = 10 serves as the rotate count and as the bit number. It stays below 16 for the faster
  // register forms, and becomes bit 2 when the operand is a memory byte.
  expect_cycles(cases, std::size(cases), 0, 10);
}

TEST(M68000Cycles, MultiplyDependsOnTheSourceBits) {
  struct Case {
    uint16_t op;
    uint32_t src;
    int cycles;
  };
  // MULS counts changes between neighbouring bits with a zero appended below bit 0. 0x5555 has 16
  // such changes, 38 + 32 = 70; 0xFFFF has one, at the bottom, so 40. MULU counts ones: 0x5555 has
  // eight, 38 + 16 = 54.
  const Case cases[] = {
      {0xC0C1, 0x0000, 38}, {0xC0C1, 0x5555, 54}, {0xC0C1, 0xFFFF, 70},  // MULU: 38 + 2 * ones
      {0xC1C1, 0x0000, 38}, {0xC1C1, 0x5555, 70}, {0xC1C1, 0xFFFF, 40},  // MULS: 38 + 2 * 01/10 pairs
  };
  for (const Case& k : cases) {
    M68kBoard b;
    b.code({k.op});
    b.set_d(1, k.src);
    EXPECT_EQ(b.step(), k.cycles) << std::hex << k.op << " " << k.src;
  }
}

TEST(M68000Cycles, DivideStaysWithinTheManualsWorstCase) {
  const uint32_t dividends[] = {0, 1, 100, 0x7FFF, 0xFFFF, 0x12345678, 0x7FFFFFFF, 0xFFFFFFFF};
  // Zero is left out because it would raise an exception instead of dividing. 0x8000 and 0xFFFF
  // are negative divisors for DIVS and large positive ones for DIVU.
  const uint32_t divisors[] = {1, 3, 0x7FFF, 0x8000, 0xFFFF};
  for (uint32_t dd : dividends) {
    for (uint32_t dv : divisors) {
      for (uint16_t op : {static_cast<uint16_t>(0x80C1), static_cast<uint16_t>(0x81C1)}) {
        M68kBoard b;
        b.code({op});
        b.set_d(0, dd);
        b.set_d(1, dv);
        const int cycles = b.step();
        // The lower bound is the overflow exit, since some pairs do not fit a 16-bit quotient,
        // such as 0xFFFFFFFF / 1.
        EXPECT_GE(cycles, 10);
        EXPECT_LE(cycles, op == 0x80C1 ? 140 : 158);
      }
    }
  }
  // Overflow is found before the division starts.
  M68kBoard b;
  b.code({0x80C1});
  // The upper word 0x10 is not below the divisor 1, which is enough to know that the quotient will
  // not fit.
  b.set_d(0, 0x00100000);
  b.set_d(1, 1);
  EXPECT_EQ(b.step(), 10);
}

TEST(M68000Cycles, ProgramFlow) {
  struct Case {
    const char* name;
    std::initializer_list<uint16_t> code;
    uint32_t ccr, d0;
    int cycles;
  };
  // The flags come before D0 in each row. DBF with D0 = 5 still branches, 10 clocks; with D0 = 0
  // the counter runs out and it falls through, 14. DBT ends on its condition without counting, 12.
  const Case cases[] = {
      {"BRA.S", {0x6002}, 0, 0, 10},
      {"BEQ.S not taken", {0x6702}, 0, 0, 8},
      {"BEQ.W not taken", {0x6700, 0x0002}, 0, 0, 12},
      {"BNE.W taken", {0x6600, 0x0002}, 0, 0, 10},
      {"BSR.W", {0x6100, 0x0002}, 0, 0, 18},
      {"DBF counting", {0x51C8, 0xFFFE}, 0, 5, 10},
      {"DBF expired", {0x51C8, 0xFFFE}, 0, 0, 14},
      {"DBT", {0x50C8, 0xFFFE}, 0, 5, 12},
      {"ST D0", {0x50C0}, 0, 0, 6},
      {"SF D0", {0x51C0}, 0, 0, 4},
      {"SEQ (A0)", {0x57D0}, 0, 0, 12},
      {"JMP (A0)", {0x4ED0}, 0, 0, 8},
      {"JMP d16(PC)", {0x4EFA, 0x0002}, 0, 0, 10},
      {"JSR abs.L", {0x4EB9, 0x0000, 0x2000}, 0, 0, 20},
      {"RTS", {0x4E75}, 0, 0, 16},
      {"NOP", {0x4E71}, 0, 0, 4},
      {"ANDI to CCR", {0x023C, 0x0000}, 0, 0, 20},
      {"TRAPV without V", {0x4E76}, 0, 0, 4},
  };
  for (const Case& k : cases) {
    M68kBoard b;
    b.code(k.code);
    // Only the RTS row pops this long word; with RAM cleared it would otherwise return to address
    // 0.
    b.w32(M68kBoard::kStack, 0x2000);  // RTS target
    b.set_a(0, 0x2000);
    b.set_d(0, k.d0);
    b.set_ccr(k.ccr);
    EXPECT_EQ(b.step(), k.cycles) << k.name;
  }
}

}  // namespace

// A branch to itself spends whatever is left of a run in whole turns of the
// branch, as running it turn by turn does: the run ends past its budget by
// less than one turn, the PC where it was.
TEST(M68000Cycles, BranchToItselfSpendsTheRunInWholeTurns) {
  struct Case {
    const char* name;
    cpu_info_fn info;
    std::initializer_list<uint16_t> code;
    uint32_t ccr;
    // Clocks for one pass of the branch: 10 on the 68000, 6 on the 68020.
    int turn;
  };
  const Case cases[] = {
      {"BRA.S *", m68000_info, {0x60FE}, 0, 10},
      {"BRA.W *", m68000_info, {0x6000, 0xFFFE}, 0, 10},
      {"BEQ.S * taken", m68000_info, {0x67FE}, Z, 10},
      {"BRA.S * on the 68020", m68020_info, {0x60FE}, 0, 6},
  };
  for (const Case& k : cases) {
    // The budgets cover less than one turn, exact multiples of a 68000 turn, a remainder, and a
    // run long enough to exercise many turns.
    for (int budget : {1, 10, 95, 100, 123457}) {
      M68kBoard b(k.info);
      b.code(k.code);
      b.set_ccr(k.ccr);
      // Rounds up to whole turns. A budget of 95 at 10 clocks gives 104 / 10 = 10 turns, 100
      // clocks; a budget of 100 at 6 clocks gives 105 / 6 = 17 turns, 102 clocks.
      const int turns = (budget + k.turn - 1) / k.turn;
      EXPECT_EQ(b.execute(budget), turns * k.turn) << k.name << " for " << budget;
      EXPECT_EQ(b.pc(), M68kBoard::kCode) << k.name;
    }
  }
  // Not taken, the branch falls through into the NOP after it.
  M68kBoard b;
  b.code({0x67FE, 0x4E71});
  // One step covers the untaken branch alone, so PC rests on the NOP.
  EXPECT_EQ(b.step(), 8);
  EXPECT_EQ(b.pc(), M68kBoard::kCode + 2);
}

// The loop still leaves for a trace: the exception follows the first turn.
TEST(M68000Cycles, BranchToItselfUnderTraceTakesTheTraceAfterOneTurn) {
  M68kBoard b;
  b.code({0x60FE});
  // Trace bit, supervisor bit and interrupt mask 7. Supervisor state stays on, so the frame goes
  // to the stack at kStack.
  b.set_sr(0xA700);
  // After the trace exception the remaining budget runs through zeroed RAM at the landing address.
  // Zero words decode as ORI.B #0,D0, which pushes nothing, so the frame is intact for the checks.
  b.execute(1000);
  // The 68000 frame is six bytes: the SR word at the new stack top, then the return PC as a long
  // word.
  EXPECT_EQ(b.r16(M68kBoard::kStack - 6), 0xA700u);           // the SR the trace saw
  EXPECT_EQ(b.r32(M68kBoard::kStack - 4), M68kBoard::kCode);  // and the branch's target
}

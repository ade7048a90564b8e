// Flag rows of the arithmetic, logic, decimal and multiply instructions,
// a table per family, each against a hand-worked result.
#include <gtest/gtest.h>

#include <vector>

#include "tests/machines/cpu286/i286_host.h"

namespace {

using namespace i286_test;

// Each row runs one instruction on a fresh machine and compares the registers and flags it leaves
// with the expected values. Loading the code also sets the segments, IP and SP, so a row supplies
// only AX, BX, DX and the flags. The core keeps overflow outside the FLAGS word, in S.overflow, so
// it is seeded and checked on its own. S is the core's single global state, which building a
// machine resets, so inputs must be written after that.
I286State& S = i286_state;

constexpr uint16_t CF = I286_CF, PF = I286_PF, AF = I286_AF, ZF = I286_ZF, SF = I286_SF;

// Rows fill this by position, so a field added or moved here shifts the values of every table
// below.
struct flag_case {
  const char* name;
  std::vector<uint8_t> code;
  uint16_t ax, bx, dx;
  uint16_t flags_in;
  uint16_t ax_out;
  uint16_t flags_out;  // the low byte
  bool of;
  uint16_t dx_out = 0xFFFF;  // 0xFFFF: not checked
};

void run_cases(const std::vector<flag_case>& cases) {
  for (const flag_case& c : cases) {
    SCOPED_TRACE(c.name);
    machine m;
    m.code(c.code);
    S.ax = c.ax;
    S.bx = c.bx;
    S.dx = c.dx;
    S.flags = c.flags_in;
    S.overflow = 0;
    // A one-clock slice runs exactly one instruction, so the flags read next are its own.
    machine::step();
    EXPECT_EQ(S.ax, c.ax_out);
    EXPECT_EQ(S.flags & 0xFF, c.flags_out);
    // Any nonzero value counts as overflow set; the core need not store 1.
    EXPECT_EQ(S.overflow != 0, c.of);
    if (c.dx_out != 0xFFFF) {
      EXPECT_EQ(S.dx, c.dx_out);
    }
  }
}

// PF follows the low byte alone, even for word results: 0x8000 - 1 = 0x7FFF sets it because 0xFF
// has eight one bits. The sign-extended 0x83 row adds 5 + 0xFFFF = 0x10004, leaving 4 with CF.
TEST(I286Flags, AddAndSubtract) {
  run_cases({
      {"ADD AL,1 on 0x7F", {0x04, 0x01}, 0x007F, 0, 0, 0, 0x0080, SF | AF, true},
      {"ADD clears bits 1, 3, 5", {0x04, 0x01}, 0x0000, 0, 0, 0x2A, 0x0001, 0, false},
      {"ADC AX,0xFFFF with CF", {0x15, 0xFF, 0xFF}, 0xFFFF, 0, 0, CF, 0xFFFF, CF | AF | SF | PF, false},
      {"SBB AL,0 with CF", {0x1C, 0x00}, 0x0000, 0, 0, CF, 0x00FF, CF | AF | SF | PF, false},
      {"SUB AX,BX overflow", {0x29, 0xD8}, 0x8000, 0x0001, 0, 0, 0x7FFF, AF | PF, true},
      {"CMP AL,1 on 1", {0x3C, 0x01}, 0x0001, 0, 0, CF, 0x0001, ZF | PF, false},
      {"ADD AX,BX carries", {0x01, 0xD8}, 0xFFFF, 0x0001, 0, 0, 0x0000, CF | AF | ZF | PF, false},
      {"NEG AL of 0x80", {0xF6, 0xD8}, 0x0080, 0, 0, 0, 0x0080, CF | SF, true},
      {"NEG AX of 0", {0xF7, 0xD8}, 0x0000, 0, 0, CF, 0x0000, ZF | PF, false},
      {"INC AX keeps CF", {0x40}, 0x7FFF, 0, 0, CF, 0x8000, CF | SF | AF | PF, true},
      {"DEC AX of 0x8000", {0x48}, 0x8000, 0, 0, 0, 0x7FFF, AF | PF, true},
      {"INC AL (FE) of 0xFF keeps CF", {0xFE, 0xC0}, 0x00FF, 0, 0, 0, 0x0000, AF | ZF | PF, false},
      // FE: the low bit of reg chooses, odd values decrement.
      {"FE /1 DEC AL of 0 keeps CF", {0xFE, 0xC8}, 0x0000, 0, 0, CF, 0x00FF, CF | AF | SF | PF, false},
      {"FE /1 DEC AL of 0x80", {0xFE, 0xC8}, 0x0080, 0, 0, 0, 0x007F, AF, true},
      {"FE /3 DEC AL of 1", {0xFE, 0xD8}, 0x0001, 0, 0, 0, 0x0000, ZF | PF, false},
      {"FE /7 DEC AL of 0x10", {0xFE, 0xF8}, 0x0010, 0, 0, 0, 0x000F, AF | PF, false},
      {"FE /2 INC AL of 0x0F", {0xFE, 0xD0}, 0x000F, 0, 0, 0, 0x0010, AF, false},
      {"FE /1 DEC AH of 0", {0xFE, 0xCC}, 0x0000, 0, 0, 0, 0xFF00, AF | SF | PF, false},
      {"0x83 ADD with imm8 0xFF adds 0xFFFF", {0x83, 0xC0, 0xFF}, 0x0005, 0, 0, 0, 0x0004, CF | AF, false},
      {"0x82 is 0x80: SUB AL,1", {0x82, 0xE8, 0x01}, 0x0000, 0, 0, 0, 0x00FF, CF | AF | SF | PF, false},
  });
}

// The NOT row keeps bit 1 from its input, while XOR drops 0x2A: reserved bits are cleared when an
// instruction writes flags, not when they are read.
TEST(I286Flags, Logic) {
  run_cases({
      {"AND clears CF, AF, OF", {0x25, 0x0F, 0x00}, 0x00FF, 0, 0, CF | AF, 0x000F, PF, false},
      {"OR sets SF", {0x0C, 0x80}, 0x0000, 0, 0, 0, 0x0080, SF, false},
      {"XOR to zero", {0x31, 0xC0}, 0x1234, 0, 0, CF | 0x2A, 0x0000, ZF | PF, false},
      {"TEST AL,imm", {0xA8, 0x01}, 0x0002, 0, 0, CF | AF, 0x0002, ZF | PF, false},
      {"TEST r/m16,r16", {0x85, 0xD8}, 0x8001, 0x8000, 0, 0, 0x8001, SF | PF, false},
      {"NOT changes no flag", {0xF7, 0xD0}, 0x00FF, 0, 0, CF | SF | 0x02, 0xFF00, CF | SF | 0x02, false},
  });
}

// AAA and AAS adjust AX as a word, so AL carries into AH: 0x00FA + 0x0106 = 0x0200, and 0x0205 -
// 0x0106 = 0x00FF, whose AL is then masked to 0x0F.
TEST(I286Flags, DecimalAdjusts) {
  run_cases({
      {"DAA 0x7A", {0x27}, 0x007A, 0, 0, 0, 0x0080, AF | SF, true},
      {"DAA 0x50 with CF", {0x27}, 0x0050, 0, 0, CF, 0x00B0, CF | SF, true},
      {"DAA 0x50", {0x27}, 0x0050, 0, 0, 0, 0x0050, PF, false},
      {"DAA 0x9A", {0x27}, 0x009A, 0, 0, 0, 0x0000, CF | AF | ZF | PF, false},
      {"DAS 0x03 with AF", {0x2F}, 0x0003, 0, 0, AF, 0x00FD, CF | AF | SF, false},
      {"AAA 0x00FA", {0x37}, 0x00FA, 0, 0, 0, 0x0200, CF | AF, false},
      {"AAA 0x0005 clears CF", {0x37}, 0x0005, 0, 0, CF | ZF, 0x0005, ZF, false},
      {"AAS 0x0205 with AF", {0x3F}, 0x0205, 0, 0, AF, 0x000F, CF | AF, false},
      {"AAM 10 on 10", {0xD4, 0x0A}, 0x000A, 0, 0, 0, 0x0100, PF, false},
      {"AAM 10 on 0x63 keeps CF", {0xD4, 0x0A}, 0x0063, 0, 0, CF, 0x0909, CF | PF, false},
      {"AAD 10 on 0x0909", {0xD5, 0x0A}, 0x0909, 0, 0, 0, 0x0063, PF, false},
      {"SAHF copies AH whole", {0x9E}, 0xFF00, 0, 0, 0, 0xFF00, 0xFF, false},
      {"LAHF", {0x9F}, 0x0000, 0, 0, CF | ZF | 0x02, 0x4300, CF | ZF | 0x02, false},
  });
}

// CF and OF rise together when the upper half of the product matters. Signed 64 x 2 = 0x0080 sets
// them although AH is 0, since 128 does not fit a signed byte. ZF and SF keep their input values.
TEST(I286Flags, Multiply) {
  run_cases({
      {"MUL 0x10 x 0x10 keeps ZF", {0xF6, 0xE3}, 0x0010, 0x0010, 0, ZF | 0x08, 0x0100, ZF | CF, true},
      {"MUL 2 x 3 clears CF", {0xF6, 0xE3}, 0x0002, 0x0003, 0, CF, 0x0006, 0, false},
      {"MUL word", {0xF7, 0xE3}, 0x8000, 0x0004, 0, 0, 0x0000, CF, true, 0x0002},
      {"IMUL byte -1 x -1", {0xF6, 0xEB}, 0x00FF, 0x00FF, 0, 0, 0x0001, 0, false},
      {"IMUL byte 64 x 2", {0xF6, 0xEB}, 0x0040, 0x0002, 0, 0, 0x0080, CF, true},
      {"IMUL word -2 x 3", {0xF7, 0xEB}, 0xFFFE, 0x0003, 0, 0, 0xFFFA, 0, false, 0xFFFF},
      {"IMUL AX,BX,2 on 0x4000", {0x6B, 0xC3, 0x02}, 0x0000, 0x4000, 0, SF, 0x8000, SF | CF, true},
      {"IMUL AX,BX,imm16 fits", {0x69, 0xC3, 0xFF, 0xFF}, 0x0000, 0x0005, 0, CF | 0x20, 0xFFFB, 0, false},
  });
}

TEST(I286Flags, ReservedBitsReadZeroAfterEveryAluOperation) {
  // Every ALU family in its AL,imm8 form, with bits 1, 3 and 5 set first.
  for (uint8_t op : {0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C, 0x34, 0x3C}) {
    machine m;
    m.code({op, 0x5A});
    // With 0x5A these bits are complementary, so AND gives 0 while ADD, OR and XOR give 0xFF,
    // covering both extremes of the result.
    S.ax = 0x00A5;
    S.flags = 0x2A;
    machine::step();
    EXPECT_EQ(S.flags & 0x2A, 0) << "opcode " << int(op);
  }
}

}  // namespace

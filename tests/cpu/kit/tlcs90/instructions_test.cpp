// TLCS-90 instructions by group against hand-worked results: loads through
// every addressing form, exchanges with the alternate set, 8- and 16-bit
// arithmetic and logic with their flags, multiply and divide, rotates and
// shifts, bit operations, jumps, calls and returns, block transfers and
// searches, and the states of each.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/tlcs90/harness.h"

namespace {

using t90_test::Machine;

// Bits of F, to be or-ed into the expected flags. V serves two purposes in the tables: signed
// overflow after arithmetic, and even parity after the 8-bit logic operations, as in 0x02 | 0x01 =
// 0x03, which sets it.
constexpr uint8_t S = 0x80, Z = 0x40, H = 0x10, X = 0x08, V = 0x04, N = 0x02, C = 0x01;
constexpr int kMem = -1;  // the case checks the memory byte at `at`

// One instruction with its starting registers and a single result to check. The rows fill it by
// position, so a field added or moved here shifts the meaning of every table below.
struct Case {
  const char* name;
  std::vector<uint8_t> code;
  uint16_t a, f, bc, de, hl, ix;
  // Register numbers and kMem share this field, which is why kMem is negative. `at` is read only
  // for kMem, and register rows leave it 0.
  int check;  // register number, or kMem
  int at;     // memory address for kMem
  int want;
  // F is compared whole, so a flag that should stay untouched must be listed too if the row starts
  // with it set.
  int flags;  // expected F, or -1
  int states;
};

// Every case gets a fresh machine, whose constructor clears the RAM and sets SP to 0xF000, so rows
// can't affect each other and may stand in any order. One step runs just the instruction at 0x100,
// and its return value is the state count.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Machine m;
    // Operands the tables rely on: the byte at 0x2000 is 0x5A and the little-endian word there
    // 0xA55A, while 0x2005 holds 0x33 for the displacement of 5.
    m.load(0x2000, {0x5A, 0xA5, 0x00, 0x00, 0x00, 0x33});
    // The short form (n) addresses 0xFF00 + n, so n = 0x12 reads the byte 0x81, or the word 0x7E81
    // together with the next one.
    m.ram[0xFF12] = 0x81;
    m.ram[0xFF13] = 0x7E;
    // Copied by hand because Machine::load takes an initializer list, not a vector.
    for (size_t i = 0; i < c.code.size(); ++i) m.ram[0x100 + i] = c.code[i];
    m.set(T90_PC, 0x100);
    m.set(T90_A, c.a);
    m.set(T90_F, c.f);
    m.set(T90_BC, c.bc);
    m.set(T90_DE, c.de);
    m.set(T90_HL, c.hl);
    m.set(T90_IX, c.ix);
    // Distinct values in the alternate set, so that EXX and EX AF,AF' show by their result which
    // register they fetched.
    m.set(T90_BC2, 0x1111);
    m.set(T90_AF2, 0x2222);
    const int states = m.step();
    const int got = c.check == kMem ? m.ram[c.at] : static_cast<int>(m.reg(c.check));
    EXPECT_EQ(got, c.want) << c.name;
    if (c.flags >= 0) {
      EXPECT_EQ(m.flags(), c.flags) << c.name;
    }
    EXPECT_EQ(states, c.states) << c.name;
  }
}

TEST(T90Instructions, LoadsThroughEachAddressingForm) {
  // Displacements are signed: 0xFF with IX = 0x2001 reads 0x2000. LDAR counts from the end of its
  // three bytes, 0x0103 + 0x10 = 0x0113. LD (mn),HL checks the high byte 0xBE at 0x2004, the low
  // one having gone to 0x2003. The expected F of 0 shows that loads raise no flags.
  run_cases({
      {"LD A,(HL)", {0xE2, 0x2E}, 0, 0, 0, 0, 0x2000, 0, T90_A, 0, 0x5A, 0, 8},
      {"LD A,(IX+5)", {0xF0, 0x05, 0x2E}, 0, 0, 0, 0, 0, 0x2000, T90_A, 0, 0x33, 0, 10},
      {"LD A,(IX-1)", {0xF0, 0xFF, 0x2E}, 0, 0, 0, 0, 0, 0x2001, T90_A, 0, 0x5A, 0, 10},
      {"LD A,(HL+A)", {0xF3, 0x2E}, 1, 0, 0, 0, 0x1FFF, 0, T90_A, 0, 0x5A, 0, 12},
      {"LD B,(n)", {0xE7, 0x12, 0x28}, 0, 0, 0, 0, 0, 0, T90_B, 0, 0x81, 0, 10},
      {"LD A,(n) short", {0x27, 0x12}, 0, 0, 0, 0, 0, 0, T90_A, 0, 0x81, 0, 6},
      {"LD A,(mn)", {0xE3, 0x01, 0x20, 0x2E}, 0, 0, 0, 0, 0, 0, T90_A, 0, 0xA5, 0, 12},
      {"LD BC,(HL)", {0xE2, 0x48}, 0, 0, 0, 0, 0x2000, 0, T90_BC, 0, 0xA55A, 0, 10},
      {"LD HL,(n)", {0x47, 0x12}, 0, 0, 0, 0, 0, 0, T90_HL, 0, 0x7E81, 0, 8},
      {"LD (HL),n", {0xEA, 0x37, 0x99}, 0, 0, 0, 0, 0x2002, 0, kMem, 0x2002, 0x99, 0, 10},
      {"LD (IX+2),A", {0xF4, 0x02, 0x26}, 0x77, 0, 0, 0, 0, 0x2000, kMem, 0x2002, 0x77, 0, 10},
      {"LD (mn),HL", {0xEB, 0x03, 0x20, 0x42}, 0, 0, 0, 0, 0xBEEF, 0, kMem, 0x2004, 0xBE, 0, 14},
      {"LD (n),m", {0x37, 0x14, 0x42}, 0, 0, 0, 0, 0, 0, kMem, 0xFF14, 0x42, 0, 8},
      {"LD B,C", {0xF9, 0x30}, 0, 0, 0x00C3, 0, 0, 0, T90_B, 0, 0xC3, 0, 4},
      {"LD A,r short", {0x21}, 0, 0, 0x0044, 0, 0, 0, T90_A, 0, 0x44, 0, 2},
      {"LD rr,gg", {0xFC, 0x3E}, 0, 0, 0, 0, 0, 0x1234, T90_SP, 0, 0x1234, 0, 6},
      {"LD rr,mn", {0x3D, 0x34, 0x12}, 0, 0, 0, 0, 0, 0, T90_IY, 0, 0x1234, 0, 6},
      {"LDA HL,(IX+5)", {0xF4, 0x05, 0x3A}, 0, 0, 0, 0, 0, 0x2000, T90_HL, 0, 0x2005, 0, 8},
      {"LDAR HL,PC+10h", {0x17, 0x10, 0x00}, 0, 0, 0, 0, 0, 0, T90_HL, 0, 0x0113, 0, 6},
      {"EX DE,HL", {0x08}, 0, 0, 0, 0x1234, 0x5678, 0, T90_HL, 0, 0x1234, 0, 2},
      {"EXX", {0x0A}, 0, 0, 0x4444, 0, 0, 0, T90_BC, 0, 0x1111, 0, 2},
      {"EX AF,AF'", {0x09}, 0x12, 0x34, 0, 0, 0, 0, T90_AF, 0, 0x2222, -1, 2},
      {"EX (HL),DE", {0xE2, 0x51}, 0, 0, 0, 0x1234, 0x2000, 0, T90_DE, 0, 0xA55A, 0, 16},
  });
}

TEST(T90Instructions, ArithmeticAndLogicWithFlags) {
  // X follows the carry out even where C is left alone: INC A from 0xFF sets X and keeps the old
  // C. ADD IX reaching 0 sets C and X but not Z, unlike ADD HL. MUL uses only L, 0x30 * 5 = 0xF0.
  // DIV puts the remainder in H and the quotient in L: 100 / 7 gives 0x020E. A zero divisor or a
  // quotient over 255, such as 0x1000 / 2, leaves HL as it was and sets V.
  run_cases({
      {"ADD A,g overflow", {0xF8, 0x60}, 0x7F, 0, 0x0100, 0, 0, 0, T90_A, 0, 0x80, S | H | V, 4},
      {"SUB A,n borrow", {0x6A, 0x01}, 0x00, 0, 0, 0, 0, 0, T90_A, 0, 0xFF, S | H | N | C | X, 4},
      {"ADC A,n with carry", {0x69, 0x0F}, 0x00, C, 0, 0, 0, 0, T90_A, 0, 0x10, H, 4},
      {"SBC A,(n)", {0x63, 0x12}, 0x81, C, 0, 0, 0, 0, T90_A, 0, 0xFF, S | H | N | C | X, 6},
      {"AND A,(HL)", {0xE2, 0x64}, 0xF0, 0, 0, 0, 0x2000, 0, T90_A, 0, 0x50, H | V, 8},
      {"XOR A,A", {0xFE, 0x65}, 0x5A, C, 0, 0, 0, 0, T90_A, 0, 0x00, Z | V, 4},
      {"OR A,n odd parity", {0x6E, 0x01}, 0x02, 0, 0, 0, 0, 0, T90_A, 0, 0x03, V, 4},
      {"CP A,n equal", {0x6F, 0x5A}, 0x5A, 0, 0, 0, 0, 0, T90_A, 0, 0x5A, Z | N, 4},
      {"CP (n),m", {0xEF, 0x12, 0x6F, 0x90}, 0, 0, 0, 0, 0, 0, kMem, 0xFF12, 0x81, S | N | C | X, 14},
      {"ADD (HL),n", {0xEA, 0x68, 0x06}, 0, 0, 0, 0, 0x2000, 0, kMem, 0x2000, 0x60, H, 12},
      {"INC A keeps C", {0x86}, 0xFF, C, 0, 0, 0, 0, T90_A, 0, 0x00, Z | H | X | C, 2},
      {"DEC B overflow", {0x88}, 0, 0, 0x8000, 0, 0, 0, T90_B, 0, 0x7F, H | V | N, 2},
      {"INC (HL)", {0xE2, 0x87}, 0, 0, 0, 0, 0x2000, 0, kMem, 0x2000, 0x5B, 0, 12},
      {"ADD HL,BC", {0xF8, 0x70}, 0, 0, 0x8000, 0, 0x8000, 0, T90_HL, 0, 0x0000, Z | V | C | X, 6},
      {"SBC HL,mn", {0x7B, 0x01, 0x00}, 0, C, 0, 0, 0x0001, 0, T90_HL, 0, 0xFFFF, S | H | N | C | X, 6},
      {"AND HL,(n)", {0x74, 0x12}, 0, 0, 0, 0, 0x0FF0, 0, T90_HL, 0, 0x0E80, H, 8},
      {"INC BC: only X", {0x90}, 0, S | Z, 0xFFFF, 0, 0, 0, T90_BC, 0, 0x0000, S | Z | X, 4},
      {"ADD IX,mn", {0x14, 0x00, 0x10}, 0, 0, 0, 0, 0, 0xF000, T90_IX, 0, 0x0000, C | X, 6},
      {"INCX with X set", {0x07, 0x13}, 0, X, 0, 0, 0, 0, kMem, 0xFF13, 0x7F, 0, 10},
      {"INCX with X clear", {0x07, 0x13}, 0, 0, 0, 0, 0, 0, kMem, 0xFF13, 0x7E, 0, 6},
      {"NEG", {0x11}, 0x01, 0, 0, 0, 0, 0, T90_A, 0, 0xFF, S | H | N | C | X, 2},
      {"CPL", {0x10}, 0x0F, 0, 0, 0, 0, 0, T90_A, 0, 0xF0, H | N, 2},
      {"DAA after 15h + 27h", {0x0B}, 0x3C, 0, 0, 0, 0, 0, T90_A, 0, 0x42, H | V, 4},
      {"SCF", {0x0D}, 0, 0, 0, 0, 0, 0, T90_F, 0, C | X, C | X, 2},
      {"RCF", {0x0C}, 0, Z | C | X, 0, 0, 0, 0, T90_F, 0, Z, Z, 2},
      {"MUL HL,n", {0x12, 0x05}, 0, 0, 0, 0, 0x1230, 0, T90_HL, 0, 0x00F0, 0, 18},
      {"MUL HL,(HL)", {0xE2, 0x12}, 0, 0, 0, 0, 0x2000, 0, T90_HL, 0, 0x5A * 0x00, 0, 22},
      {"DIV HL,n", {0x13, 0x07}, 0, 0, 0, 0, 100, 0, T90_HL, 0, 0x020E, 0, 16},
      {"DIV HL,g by zero sets V", {0xF8, 0x13}, 0, 0, 0, 0, 0x0100, 0, T90_HL, 0, 0x0100, V, 16},
      {"DIV quotient over 255 sets V", {0x13, 0x02}, 0, 0, 0, 0, 0x1000, 0, T90_HL, 0, 0x1000, V, 16},
  });
}

TEST(T90Instructions, RotatesShiftsAndBits) {
  // RRA shifts the old C into bit 7, so 0x01 becomes 0x80 and the lost 1 goes to C. RLD moves the
  // low digit of 0x5A up and fills in the low digit of A, 2, giving 0xA2. BIT and TSET set Z when
  // the tested bit was 0; TSET then sets it, turning 0x02 into 0x03.
  run_cases({
      {"RLCA", {0xA0}, 0x81, 0, 0, 0, 0, 0, T90_A, 0, 0x03, C | X, 2},
      {"RRA through carry", {0xA3}, 0x01, S | C, 0, 0, 0, 0, T90_A, 0, 0x80, S | C | X, 2},
      {"SLAA", {0xA4}, 0xC0, 0, 0, 0, 0, 0, T90_A, 0, 0x80, S | C | X, 2},
      {"SRL B", {0xF8, 0xA7}, 0, 0, 0x0100, 0, 0, 0, T90_B, 0, 0x00, Z | V | C | X, 4},
      {"SRA (HL)", {0xE2, 0xA5}, 0, 0, 0, 0, 0x2001, 0, kMem, 0x2001, 0xD2, S | V | C | X, 14},
      {"RL (n)", {0xE7, 0x12, 0xA2}, 0, 0, 0, 0, 0, 0, kMem, 0xFF12, 0x02, C | X, 16},
      {"RLD", {0xE2, 0x10}, 0x12, 0, 0, 0, 0x2000, 0, kMem, 0x2000, 0xA2, -1, 18},
      {"BIT 3,(n): clear", {0xAB, 0x12}, 0, C, 0, 0, 0, 0, T90_A, 0, 0, Z | H | V | C, 8},
      {"BIT 0,A: set", {0xFE, 0xA8}, 0x01, 0, 0, 0, 0, 0, T90_A, 0, 1, H, 4},
      {"RES 4,(HL)", {0xE2, 0xB4}, 0, 0, 0, 0, 0x2000, 0, kMem, 0x2000, 0x4A, 0, 14},
      {"SET 0,(n)", {0xB8, 0x13}, 0, 0, 0, 0, 0, 0, kMem, 0xFF13, 0x7F, 0, 12},
      {"TSET 0,B", {0xF8, 0x18}, 0, 0, 0x0200, 0, 0, 0, T90_B, 0, 0x03, Z | H | V, 6},
  });
}

TEST(T90Instructions, JumpsCallsAndReturns) {
  // Relative targets count from the end of the instruction: JR at 0x100 with 0x10 goes to 0x0112,
  // and 0xFE, which is -2, jumps to itself. CALL pushes 0x0103 at 0xEFFE, so the byte checked
  // there is 0x03. DJNZ BC counts the whole pair: 0x0100 becomes 0x00FF and the jump is taken.
  // Taken and untaken forms differ in states.
  run_cases({
      {"JP mn", {0x1A, 0x00, 0x30}, 0, 0, 0, 0, 0, 0, T90_PC, 0, 0x3000, -1, 8},
      {"JR Z taken", {0xC6, 0x10}, 0, Z, 0, 0, 0, 0, T90_PC, 0, 0x0112, -1, 8},
      {"JR Z not taken", {0xC6, 0x10}, 0, 0, 0, 0, 0, 0, T90_PC, 0, 0x0102, -1, 4},
      {"JR LT (S xor V)", {0xC1, 0x10}, 0, S, 0, 0, 0, 0, T90_PC, 0, 0x0112, -1, 8},
      {"JR UGT not taken on Z", {0xCB, 0x10}, 0, Z, 0, 0, 0, 0, T90_PC, 0, 0x0102, -1, 4},
      {"JR T backwards", {0xC8, 0xFE}, 0, 0, 0, 0, 0, 0, T90_PC, 0, 0x0100, -1, 8},
      {"JRL", {0x1B, 0x00, 0x10}, 0, 0, 0, 0, 0, 0, T90_PC, 0, 0x1103, -1, 8},
      {"JP NC,(HL)", {0xEA, 0xCF}, 0, 0, 0, 0, 0x4321, 0, T90_PC, 0, 0x4321, -1, 10},
      {"JP C,(IX+1) not taken", {0xF4, 0x01, 0xC7}, 0, 0, 0, 0, 0, 0x3000, T90_PC, 0, 0x0103, -1, 8},
      {"DJNZ taken", {0x18, 0xFE}, 0, 0, 0x0200, 0, 0, 0, T90_PC, 0, 0x0100, -1, 10},
      {"DJNZ falls through", {0x18, 0xFE}, 0, 0, 0x0100, 0, 0, 0, T90_PC, 0, 0x0102, -1, 6},
      {"DJNZ BC", {0x19, 0xFE}, 0, 0, 0x0100, 0, 0, 0, T90_BC, 0, 0x00FF, -1, 10},
      {"CALL mn", {0x1C, 0x00, 0x30}, 0, 0, 0, 0, 0, 0, kMem, 0xEFFE, 0x03, -1, 14},
      {"CALR", {0x1D, 0xFD, 0xFF}, 0, 0, 0, 0, 0, 0, T90_PC, 0, 0x0100, -1, 14},
      {"CALL Z,(HL) not taken", {0xEA, 0xD6}, 0, 0, 0, 0, 0x3000, 0, T90_SP, 0, 0xF000, -1, 6},
      {"RET NZ not taken", {0xFE, 0xDE}, 0, Z, 0, 0, 0, 0, T90_PC, 0, 0x0102, -1, 6},
  });
}

TEST(T90Instructions, ReturnsAndStack) {
  Machine m;
  m.load(0x0100, {0x56, 0x54, 0x38, 0x00, 0x00, 0x5C, 0x5E, 0x1C, 0x00, 0x30});
  // PUSH AF ; PUSH IX ; LD BC,0 ; POP IX ; POP AF ; CALL 3000h
  m.load(0x3000, {0xFE, 0xD6, 0x1E});  // RET Z ; RET
  m.set(T90_PC, 0x100);
  m.set(T90_AF, 0x5A41);  // Z set
  m.set(T90_IX, 0xBEEF);
  // Five steps run up to and including POP AF. Popping leaves the stack bytes in place, so the
  // pushed AF can still be read at 0xEFFE.
  for (int i = 0; i < 5; ++i) m.step();
  EXPECT_EQ(m.word(0xEFFE), 0x5A41);  // AF below IX on the stack
  EXPECT_EQ(m.reg(T90_IX), 0xBEEF);
  EXPECT_EQ(m.reg(T90_AF), 0x5A41);
  // The CALL at 0x0107 is three bytes long and so pushes 0x010A. RET Z is taken because POP AF
  // brought Z back in 0x41.
  m.step();
  EXPECT_EQ(m.step(), 12);  // RET Z taken
  EXPECT_EQ(m.reg(T90_PC), 0x010A);
  EXPECT_EQ(m.reg(T90_SP), 0xF000);
}

TEST(T90Instructions, BlockTransfersAndSearches) {
  Machine m;
  m.load(0x2000, {0x11, 0x22, 0x33, 0x44});
  m.load(0x0100, {0xFE, 0x59, 0xFE, 0x5D, 0xFE, 0x5B});  // LDIR ; CPIR ; LDDR
  m.set(T90_PC, 0x100);
  m.set(T90_BC, 3);
  m.set(T90_HL, 0x2000);
  m.set(T90_DE, 0x3000);
  int steps = 0;
  // A repeating transfer leaves the PC on itself until BC is 0, so each step moves one byte. The
  // limit of 10 ends the loop if the PC never moves on.
  while (m.reg(T90_PC) == 0x100 && steps < 10) {
    m.step();
    ++steps;
  }
  EXPECT_EQ(steps, 3);  // one transfer per run, the interrupts may come between
  EXPECT_EQ(m.ram[0x3000], 0x11);
  EXPECT_EQ(m.ram[0x3002], 0x33);
  EXPECT_EQ(m.reg(T90_DE), 0x3003);
  EXPECT_EQ(m.reg(T90_BC), 0);
  EXPECT_EQ(m.flags() & V, 0);

  // The PC now stands on CPIR at 0x102, so the three parts must run in this order; only the
  // operands are set anew.
  m.set(T90_HL, 0x2000);
  m.set(T90_BC, 4);
  m.set(T90_A, 0x33);
  steps = 0;
  while (m.reg(T90_PC) == 0x102 && steps < 10) {
    m.step();
    ++steps;
  }
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(m.reg(T90_HL), 0x2003);  // past the match
  EXPECT_EQ(m.reg(T90_BC), 1);
  // Z reports the match, found at 0x2002 on the third compare, and V that BC has not yet run out.
  EXPECT_EQ(m.flags() & (Z | V), Z | V);

  // LDDR walks downwards, so both pointers start at the last byte of their blocks. After four
  // transfers HL is one below the source, at 0x1FFF.
  m.set(T90_HL, 0x2003);
  m.set(T90_DE, 0x4003);
  m.set(T90_BC, 4);
  while (m.reg(T90_PC) == 0x104) m.step();
  EXPECT_EQ(m.ram[0x4000], 0x11);
  EXPECT_EQ(m.ram[0x4003], 0x44);
  EXPECT_EQ(m.reg(T90_HL), 0x1FFF);
}

}  // namespace

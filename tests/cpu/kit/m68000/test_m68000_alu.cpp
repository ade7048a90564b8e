// Arithmetic, logic, BCD, shift, multiply and divide instructions against
// results worked out by hand from the instruction descriptions.
#include "tests/cpu/kit/m68000/m68k_fixture.h"

namespace {

// Runs single instructions and compares the full destination register and the five condition codes
// with values worked out by hand. Most tests are tables whose rows go through run_table, which
// builds a new board for each row so that no flag or register carries over. Immediate forms need
// extension words and have their own loop, which also checks PC. The address and bit tests instead
// step through short sequences on one board, where later checks depend on earlier steps.
struct AluCase {
  const char* name;
  uint16_t op;  // operates on D0 (destination) with D1 (source or count)
  // Rows that take no operand or count from D1 leave d1 at 0, or in some shift rows use it as the
  // count.
  uint32_t d0, d1, ccr_in;
  // The five flags are compared together, so a row also states whether X was kept or changed.
  uint32_t d0_out, ccr_out;
};

// D0 is compared over 32 bits, which shows that byte and word operations leave the upper part
// alone. D1 is checked as well, since a source or count register must come back unchanged.
void run_table(const AluCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const AluCase& k = cases[i];
    M68kBoard b;
    b.code({k.op});
    b.set_d(0, k.d0);
    b.set_d(1, k.d1);
    b.set_ccr(k.ccr_in);
    b.step();
    EXPECT_EQ(b.d(0), k.d0_out) << k.name;
    EXPECT_EQ(b.ccr(), k.ccr_out) << k.name;
    EXPECT_EQ(b.d(1), k.d1) << k.name;
  }
}

TEST(M68000Alu, AddSubCompareNegate) {
  // The extended forms (ADDX, SUBX, NEGX) can clear Z but not set it, so a multi-word zero test
  // works across a chain. With X set, 0xFF + 0x00 + 1 gives 0x00: Z stays on if it was on before
  // and stays off if it was off. CMP leaves X alone, unlike SUB.
  static const AluCase cases[] = {
      {"ADD.B overflow into sign", 0xD001, 0x7F, 0x01, 0, 0x80, N | V},
      {"ADD.B carry to zero", 0xD001, 0xFF, 0x01, 0, 0x00, X | Z | C},
      {"ADD.W both signs set", 0xD041, 0x8000, 0x8000, 0, 0x0000, X | Z | V | C},
      {"ADD.L overflow", 0xD081, 0x7FFFFFFF, 1, 0, 0x80000000, N | V},
      {"ADD.B keeps upper bytes", 0xD001, 0x12345678, 0xF0, 0, 0x12345668, X | C},
      {"SUB.B borrow", 0x9001, 0x00, 0x01, 0, 0xFF, X | N | C},
      {"SUB.B overflow", 0x9001, 0x80, 0x01, 0, 0x7F, V},
      {"SUB.W to zero", 0x9041, 5, 5, X, 0, Z},
      {"SUB.L minus most negative", 0x9081, 0, 0x80000000, 0, 0x80000000, X | N | V | C},
      {"CMP.B keeps X and D0", 0xB001, 0x10, 0x20, X, 0x10, X | N | C},
      {"CMP.L equal", 0xB081, 0xCAFEBABE, 0xCAFEBABE, 0, 0xCAFEBABE, Z},
      {"ADDX.B zero keeps Z", 0xD101, 0xFF, 0x00, X | Z, 0x00, X | Z | C},
      {"ADDX.B nonzero clears Z", 0xD101, 0x01, 0x01, X | Z, 0x03, 0},
      {"ADDX.B zero does not set Z", 0xD101, 0xFF, 0x00, X, 0x00, X | C},
      {"SUBX.B borrow through X", 0x9101, 0x00, 0x00, X | Z, 0xFF, X | N | C},
      {"SUBX.L", 0x9181, 0x00000010, 0x0000000F, X, 0, 0},
      {"NEG.B most negative", 0x4400, 0x80, 0, 0, 0x80, X | N | V | C},
      {"NEG.B zero", 0x4400, 0x00, 0, X | C, 0x00, Z},
      {"NEG.W one", 0x4440, 0x0001, 0, 0, 0xFFFF, X | N | C},
      {"NEGX.B zero with X", 0x4000, 0x00, 0, X | Z, 0xFF, X | N | C},
      {"NEGX.L zero without X keeps Z", 0x4080, 0, 0, Z, 0, Z},
  };
  run_table(cases, std::size(cases));
}

TEST(M68000Alu, LogicClearsVAndC) {
  // The rows start with V or C set where clearing must be seen, and the AND.B row starts with X
  // set to show that it survives. N follows the top bit of the operand size: EXT.W turns 0xF0 into
  // 0xFFF0 and sets N, while the upper word 0x1234 stays.
  static const AluCase cases[] = {
      {"AND.B", 0xC001, 0xF0, 0x3C, X | V | C, 0x30, X},
      {"OR.W sign", 0x8041, 0x8000, 0x0001, 0, 0x8001, N},
      {"EOR.L to zero", 0xB380, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, Z},
      {"NOT.B", 0x4600, 0x0F, 0, C, 0xF0, N},
      {"CLR.W keeps upper word", 0x4240, 0x12345678, 0, N | V | C, 0x12340000, Z},
      {"TST.L negative", 0x4A80, 0x80000000, 0, V | C, 0x80000000, N},
      {"SWAP", 0x4840, 0x00008000, 0, 0, 0x80000000, N},
      {"EXT.W", 0x4880, 0x123456F0, 0, 0, 0x1234FFF0, N},
      {"EXT.L", 0x48C0, 0x00007FFF, 0, Z, 0x00007FFF, 0},
      {"MOVEQ #-1 (D0)", 0x70FF, 0, 0, 0, 0xFFFFFFFF, N},
  };
  run_table(cases, std::size(cases));
}

// ABCD/SBCD/NBCD: N follows bit 7 of the result and V the decimal adjust
// that turned bit 7 on (add) or off (subtract); Z is only ever cleared.
TEST(M68000Alu, DecimalArithmeticWithUndefinedFlags) {
  // For 79+01 the binary sum is 0x7A with bit 7 off; the low-digit adjust adds 6 and gives 0x80,
  // so V is set. For 45+45+X the binary sum 0x8B already has bit 7 on, so V stays clear. For 0F+90
  // the sum 0x9F becomes 0xA5 after the low adjust, then 0x105 after the high one: result 0x05
  // with carry.
  static const AluCase cases[] = {
      {"ABCD 15+27", 0xC101, 0x15, 0x27, Z, 0x42, 0},
      {"ABCD 99+01 carries", 0xC101, 0x99, 0x01, Z, 0x00, X | Z | C},
      {"ABCD 45+45+X", 0xC101, 0x45, 0x45, X, 0x91, N},
      {"ABCD 79+01 sets V", 0xC101, 0x79, 0x01, 0, 0x80, N | V},
      // Invalid digits: the high digit is adjusted only when it is above 9
      // (or carried) after the low adjust, so $9A-$9F come out uncarried.
      {"ABCD 8F+05 leaves 9A", 0xC101, 0x8F, 0x05, 0, 0x9A, N},
      {"ABCD 8F+0A leaves 9F", 0xC101, 0x8F, 0x0A, 0, 0x9F, N},
      {"ABCD 9A+00 adjusts both digits", 0xC101, 0x9A, 0x00, Z, 0x00, X | Z | C},
      {"ABCD 0F+90 carries from the adjusted high digit", 0xC101, 0x0F, 0x90, 0, 0x05, X | C},
      {"SBCD 42-15", 0x8101, 0x42, 0x15, Z, 0x27, 0},
      {"SBCD 00-01 borrows", 0x8101, 0x00, 0x01, 0, 0x99, X | N | C},
      {"SBCD 50-25-X", 0x8101, 0x50, 0x25, X, 0x24, 0},
      {"NBCD 01", 0x4800, 0x01, 0, 0, 0x99, X | N | C},
      {"NBCD 00 keeps Z", 0x4800, 0x00, 0, Z, 0x00, Z},
      {"NBCD 00 with X", 0x4800, 0x00, 0, X, 0x99, X | N | C},
  };
  run_table(cases, std::size(cases));
}

TEST(M68000Alu, ShiftsAndRotates) {
  // Register counts are taken modulo 64, not 32: ASR.L by 40 fills the register with the sign,
  // where a count of 8 would give 0xFF800000. ASL sets V if the sign changed at any step, as in
  // 0x30, 0x60, 0xC0. ROXL.B rotates a ring of nine bits, the byte plus X, so a count of 9
  // restores 0x55. With a count of zero the ROXL row copies X into C, while the other rows clear
  // C.
  static const AluCase cases[] = {
      {"ASL.B #1 sign change", 0xE300, 0x40, 0, 0, 0x80, N | V},
      {"ASL.B D1=2 sign change midway", 0xE320, 0x30, 2, 0, 0xC0, N | V},
      {"ASL.B D1=8 shifts all out", 0xE320, 0x01, 8, 0, 0x00, X | Z | V | C},
      {"ASL.W D1=0 keeps X, clears C", 0xE360, 0x8000, 0, X | C, 0x8000, X | N},
      {"ASR.B D1=1", 0xE220, 0x81, 1, 0, 0xC0, X | N | C},
      {"ASR.L D1=40 fills sign", 0xE2A0, 0x80000000, 40, 0, 0xFFFFFFFF, X | N | C},
      {"LSR.B D1=1", 0xE228, 0x01, 1, 0, 0x00, X | Z | C},
      {"LSL.L D1=32", 0xE3A8, 0x00000001, 32, 0, 0, X | Z | C},
      {"LSL.L D1=33", 0xE3A8, 0x00000001, 33, X, 0, Z},
      {"LSR.W #8", 0xE048, 0xABCD, 0, 0, 0x00AB, X | C},
      {"ROL.B D1=1 leaves X", 0xE338, 0x80, 1, 0, 0x01, C},
      {"ROR.W D1=4", 0xE278, 0x1234, 4, X, 0x4123, X},
      {"ROR.B D1=8 full turn", 0xE238, 0x80, 8, 0, 0x80, N | C},
      {"ROL.L D1=0", 0xE3B8, 0x1, 0, C, 0x1, 0},
      {"ROXL.B D1=1", 0xE330, 0x80, 1, 0, 0x00, X | Z | C},
      {"ROXR.B D1=1 brings X in", 0xE230, 0x00, 1, X, 0x80, N},
      {"ROXL.B D1=9 full ring", 0xE330, 0x55, 9, 0, 0x55, 0},
      {"ROXL.W D1=0 copies X to C", 0xE370, 0x1234, 0, X, 0x1234, X | C},
      {"ROXR.L #1", 0xE290, 0x00000003, 0, 0, 0x00000001, X | C},
  };
  run_table(cases, std::size(cases));
}

TEST(M68000Alu, MultiplyAndDivide) {
  // Division leaves the quotient in the low word and the remainder in the high word: 100/7 is 14
  // remainder 2, hence 0x0002000E. The signed remainder takes the dividend's sign, so -100/7 gives
  // -14 and -2, or 0xFFFEFFF2. Z follows the quotient alone, as 3/7 shows. In the 0x80000000 by -1
  // row the same division on 32-bit host integers would be undefined in C++, so the overflow has
  // to be caught before dividing.
  static const AluCase cases[] = {
      {"MULU max", 0xC0C1, 0xFFFF, 0xFFFF, 0, 0xFFFE0001, N},
      {"MULU ignores upper word", 0xC0C1, 0x12340003, 0x00000004, 0, 12, 0},
      {"MULS -1*2", 0xC1C1, 0xFFFF, 0x0002, V | C, 0xFFFFFFFE, N},
      {"MULS zero", 0xC1C1, 0, 0x1234, 0, 0, Z},
      {"DIVU 100/7", 0x80C1, 100, 7, 0, 0x0002000E, 0},
      {"DIVU overflow keeps D0", 0x80C1, 0x00100000, 1, X, 0x00100000, X | N | V},
      {"DIVS -100/7", 0x81C1, static_cast<uint32_t>(-100), 7, 0, 0xFFFEFFF2, N},
      {"DIVS 100/-7", 0x81C1, 100, 0xFFF9, 0, 0x0002FFF2, N},
      {"DIVS most negative by -1 overflows", 0x81C1, 0x80000000, 0xFFFF, 0, 0x80000000, N | V},
      {"DIVS zero quotient", 0x81C1, 3, 7, 0, 0x00030000, Z},
  };
  run_table(cases, std::size(cases));
}

TEST(M68000Alu, ImmediateAndQuickForms) {
  struct Case {
    const char* name;
    // The words live in an array tied to the lifetime of the cases table, so rows are used by
    // reference and must not outlive it.
    std::initializer_list<uint16_t> code;
    uint32_t d0, ccr_in, d0_out, ccr_out;
  };
  // The borrow in SUBI.B stays inside the byte: 0x100 - 1 gives 0x1FF. ADDQ encodes a count of 8
  // as 0, so 0x5080 adds 8 and 0xFFFFFFF8 wraps to zero with carry.
  const Case cases[] = {
      {"ADDI.W", {0x0640, 0x7FFF}, 1, 0, 0x8000, N | V},
      {"SUBI.B", {0x0400, 0x0001}, 0x100, 0, 0x1FF, X | N | C},
      {"ANDI.L", {0x0280, 0x00FF, 0x00F0}, 0xFFFFFFFF, V, 0x00FF00F0, 0},
      {"ORI.B", {0x0000, 0x0080}, 0, 0, 0x80, N},
      {"EORI.W", {0x0A40, 0xFFFF}, 0xFFFF, 0, 0, Z},
      // A byte or word result leaves the rest of the register; a byte
      // immediate is the low half of its word; X stays, V and C clear.
      {"ORI.B keeps the upper bytes", {0x0000, 0xFF01}, 0x12345680, X | V | C, 0x12345681, X | N},
      {"ANDI.W keeps the upper word", {0x0240, 0x00FF}, 0xABCD8001, V | C, 0xABCD0001, 0},
      {"EORI.L", {0x0A80, 0x8000, 0x0000}, 0, X, 0x80000000, X | N},
      {"ANDI.B to zero", {0x0200, 0x000F}, 0x7770, N, 0x7700, Z},
      {"CMPI.L", {0x0C80, 0x0000, 0x0001}, 0, X, 0, X | N | C},
      {"ADDQ.L #8", {0x5080}, 0xFFFFFFF8, 0, 0, X | Z | C},
      {"SUBQ.B #1", {0x5300}, 0x80, 0, 0x7F, V},
      {"ORI to CCR", {0x003C, 0x0015}, 0, 0, 0, X | Z | C},
      {"ANDI to CCR", {0x023C, 0x0001}, 0, X | N | C, 0, C},
      {"EORI to CCR", {0x0A3C, 0x001F}, 0, N, 0, X | Z | V | C},
  };
  for (const Case& k : cases) {
    M68kBoard b;
    b.code(k.code);
    b.set_d(0, k.d0);
    b.set_ccr(k.ccr_in);
    b.step();
    EXPECT_EQ(b.d(0), k.d0_out) << k.name;
    EXPECT_EQ(b.ccr(), k.ccr_out) << k.name;
    // PC must pass the opcode and its immediate words: three words for ANDI.L end at 0x1006. An
    // immediate read at the wrong size would show here.
    EXPECT_EQ(b.pc(), M68kBoard::kCode + 2 * k.code.size()) << k.name;
  }
}

TEST(M68000Alu, AddressArithmeticLeavesFlags) {
  M68kBoard b;
  // ADDA.W D1,A0 (sign-extends); SUBQ.W #1,A1 (whole register); CMPA.W D1,A2
  b.code({0xD0C1, 0x5349, 0xB4C1});
  // Both results distinguish the right width from the wrong one. Adding the word 0xFFFF as -1
  // gives 0x0000FFFF, while zero extension would give 0x0001FFFF; a SUBQ confined to the low word
  // would also leave 0x0001FFFF.
  b.set_a(0, 0x00010000);
  b.set_a(1, 0x00010000);
  b.set_a(2, 0xFFFFFFFF);
  b.set_d(1, 0xFFFF);
  b.set_ccr(X | Z);
  b.step();
  b.step();
  EXPECT_EQ(b.a(0), 0x0000FFFFu);
  EXPECT_EQ(b.a(1), 0x0000FFFFu);
  EXPECT_EQ(b.ccr(), X | Z);
  b.step();  // CMPA compares all 32 bits with the sign-extended word
  // A2 minus the extended word is -1 - (-1) = 0, so the compare sets Z; X is not touched by a
  // compare.
  EXPECT_EQ(b.ccr(), X | Z);
}

// The four instructions run in order on one board: the BCHG works on the byte that the BCLR has
// just emptied.
TEST(M68000Alu, BitOperations) {
  M68kBoard b;
  // BTST D1,D0; BSET #31,D0; BCLR D1,(A0); BCHG #9,(A0) (bit 9 mod 8 = 1)
  b.code({0x0300, 0x08C0, 0x001F, 0x0390, 0x0850, 0x0009});
  b.set_d(0, 0x00000020);
  b.set_d(1, 37);  // 37 mod 32 = 5 in a register, 37 mod 8 = 5 in memory
  b.set_a(0, 0x2000);
  b.w8(0x2000, 0x20);
  b.step();
  // Z reports the tested bit as it was before the instruction changed it. Bit 5 of D0 is set, so Z
  // is clear.
  EXPECT_EQ(b.ccr() & Z, 0u);
  b.step();
  EXPECT_EQ(b.d(0), 0x80000020u);
  // Bit 31 was 0 before BSET turned it on, hence Z set although the bit now reads 1.
  EXPECT_EQ(b.ccr() & Z, Z);
  b.step();
  EXPECT_EQ(b.r8(0x2000), 0x00u);
  EXPECT_EQ(b.ccr() & Z, 0u);
  b.step();
  // Memory bit numbers wrap at 8, so #9 flips bit 1 of a zero byte and leaves 0x02.
  EXPECT_EQ(b.r8(0x2000), 0x02u);
  EXPECT_EQ(b.ccr() & Z, Z);
}

}  // namespace

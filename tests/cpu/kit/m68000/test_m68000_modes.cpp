// Addressing modes, data movement and program flow.
#include "tests/cpu/kit/m68000/m68k_fixture.h"

namespace {

// Each source mode is aimed at a word of its own value, so a wrong address shows up as the wrong
// number in D0. D0 is compared whole although MOVE.W writes only its low half, so its upper half
// has to be zero beforehand.
TEST(M68000Modes, EverySourceModeOfMoveWord) {
  struct Case {
    const char* name;
    std::initializer_list<uint16_t> code;
    uint32_t d0, a0_after;
  };
  // The program counter base is the address of the extension word, $1002: d16(PC) gives $1002 +
  // $100E = $2010, and d8(PC,D1.W) gives $1002 + $12 - 4 = $1010.
  const Case cases[] = {
      {"(A0)", {0x3010}, 0x1111, 0x2000},
      {"(A0)+", {0x3018}, 0x1111, 0x2002},
      {"-(A0)", {0x3020}, 0x3333, 0x1FFE},
      {"d16(A0)", {0x3028, 0x0010}, 0x4444, 0x2000},
      {"d8(A0,D1.W) negative index", {0x3030, 0x1014}, 0x4444, 0x2000},
      {"d8(A0,A1.L)", {0x3030, 0x9800}, 0x4444, 0x2000},
      {"abs.W", {0x3038, 0x2002}, 0x2222, 0x2000},
      {"abs.L", {0x3039, 0x0000, 0x2002}, 0x2222, 0x2000},
      {"d16(PC)", {0x303A, 0x100E}, 0x4444, 0x2000},
      {"d8(PC,D1.W)", {0x303B, 0x1012}, 0x5555, 0x2000},
      {"#imm", {0x303C, 0x6666}, 0x6666, 0x2000},
      {"A2", {0x300A}, 0x7777, 0x2000},
  };
  for (const Case& k : cases) {
    M68kBoard b;
    b.w16(0x2000, 0x1111);
    b.w16(0x2002, 0x2222);
    b.w16(0x1FFE, 0x3333);
    b.w16(0x2010, 0x4444);
    // Clear of the program, whose longest case is three words and ends at $1005.
    b.w16(0x1010, 0x5555);
    b.code(k.code);
    b.set_a(0, 0x2000);
    b.set_a(1, 0x10);
    b.set_a(2, 0x12347777);
    // The upper half is nonzero on purpose: taken as a long index it would move the address by
    // $1FFFC instead of -4.
    b.set_d(1, 0x0001FFFC);  // word -4
    b.step();
    EXPECT_EQ(b.d(0), k.d0) << k.name;
    EXPECT_EQ(b.a(0), k.a0_after) << k.name;
    // Shows that the extension words were all consumed, two bytes for each word of the case.
    EXPECT_EQ(b.pc(), M68kBoard::kCode + 2 * k.code.size()) << k.name;
  }
}

// A byte push or pop through A7 moves it by 2, where another address register would move by 1.
TEST(M68000Modes, ByteAccessThroughA7KeepsItEven) {
  M68kBoard b;
  b.code({0x1F00, 0x121F});  // MOVE.B D0,-(A7); MOVE.B (A7)+,D1
  b.set_d(0, 0xAB);
  b.step();
  EXPECT_EQ(b.a(7), M68kBoard::kStack - 2);
  EXPECT_EQ(b.r8(M68kBoard::kStack - 2), 0xABu);  // the high byte of the word
  b.step();
  EXPECT_EQ(b.a(7), M68kBoard::kStack);
  EXPECT_EQ(b.d(1) & 0xFF, 0xABu);
}

TEST(M68000Modes, MoveDestinationsAndFlags) {
  M68kBoard b;
  // MOVE.L D0,-(A1); MOVE.W D0,(A1)+ ... overwrites the low word;
  // MOVE.B #$80,$3000.W; MOVEA.W #$8000,A2
  b.code({0x2300, 0x32C0, 0x11FC, 0x0080, 0x3000, 0x347C, 0x8000});
  b.set_a(1, 0x2004);
  b.set_d(0, 0x12345678);
  b.set_ccr(X | V | C);
  b.step();
  EXPECT_EQ(b.r32(0x2000), 0x12345678u);
  EXPECT_EQ(b.a(1), 0x2000u);
  // MOVE clears V and C, sets N and Z from the data and leaves X alone.
  EXPECT_EQ(b.ccr(), X);
  b.step();
  // The word write replaces only the upper half of the long at $2000, since memory is big-endian:
  // $1234 becomes $5678.
  EXPECT_EQ(b.r32(0x2000), 0x56785678u);
  EXPECT_EQ(b.a(1), 0x2002u);
  b.step();
  EXPECT_EQ(b.r8(0x3000), 0x80u);
  EXPECT_EQ(b.ccr(), X | N);
  b.step();
  // MOVEA.W sign-extends to the whole register.
  EXPECT_EQ(b.a(2), 0xFFFF8000u);
  EXPECT_EQ(b.ccr(), X | N);  // MOVEA leaves the flags
}

// Scc exposes a condition as a byte, $FF or $00, and changes no flags. Signed conditions compare N
// with V: condition $D holds with V alone, but not with N and V both set.
TEST(M68000Modes, ConditionCodes) {
  struct Case {
    uint32_t cc, ccr;
    bool taken;
  };
  const Case cases[] = {
      {0x0, 0, true},      {0x1, 0x1F, false},  {0x2, 0, true},      {0x2, C, false},     {0x2, Z, false},
      {0x3, Z, true},      {0x3, 0, false},     {0x4, N | Z | V, true}, {0x5, C, true},   {0x6, Z, false},
      {0x7, Z, true},      {0x8, V, false},     {0x9, V, true},      {0xA, N, false},     {0xB, N, true},
      {0xC, N | V, true},  {0xC, N, false},     {0xD, V, true},      {0xD, N | V, false}, {0xE, 0, true},
      {0xE, Z, false},     {0xE, N, false},     {0xF, Z, true},      {0xF, N, true},      {0xF, N | V, false},
  };
  for (const Case& k : cases) {
    M68kBoard b;
    // The condition sits in bits 8 to 11, so condition $D makes the opcode $5DC0.
    b.code({static_cast<uint16_t>(0x50C0 | (k.cc << 8))});  // Scc D0
    b.set_d(0, 0x12345600);
    b.set_ccr(k.ccr);
    b.step();
    EXPECT_EQ(b.d(0), k.taken ? 0x123456FFu : 0x12345600u) << "cc " << k.cc << " ccr " << k.ccr;
    EXPECT_EQ(b.ccr(), k.ccr);
  }
}

TEST(M68000Modes, BranchesSubroutinesAndLoops) {
  M68kBoard b;
  // 1000: MOVEQ #2,D0
  // 1002: BSR.S 100C
  // 1004: BRA.W 1020
  // 100C: DBF D0,100C (loops twice more, ends with D0.W = -1)
  // 1010: RTS
  // 1020: NOP
  b.code({0x7002, 0x6108, 0x6000, 0x001A});
  b.w16(0x100C, 0x51C8);
  b.w16(0x100E, 0xFFFE);
  b.w16(0x1010, 0x4E75);
  b.w16(0x1020, 0x4E71);
  b.step();
  b.step();
  EXPECT_EQ(b.pc(), 0x100Cu);
  EXPECT_EQ(b.a(7), M68kBoard::kStack - 4);
  EXPECT_EQ(b.r32(M68kBoard::kStack - 4), 0x1004u);
  // DBF counts D0.W from 2 to 1 to 0 to -1; the first two passes branch and the third falls
  // through to the RTS. Only the low word is decremented, hence $0000FFFF.
  for (int i = 0; i < 3; ++i) b.step();
  EXPECT_EQ(b.d(0), 0x0000FFFFu);
  EXPECT_EQ(b.pc(), 0x1010u);
  b.step();
  EXPECT_EQ(b.pc(), 0x1004u);
  b.step();
  EXPECT_EQ(b.pc(), 0x1020u);
}

TEST(M68000Modes, JumpsAndEffectiveAddresses) {
  M68kBoard b;
  // LEA 8(A0),A1; PEA (A1); JSR (A1); at 2008: JMP 2(PC) -> 200C
  b.code({0x43E8, 0x0008, 0x4851, 0x4E91});
  b.w16(0x2008, 0x4EFA);
  b.w16(0x200A, 0x0002);
  b.set_a(0, 0x2000);
  b.step();
  EXPECT_EQ(b.a(1), 0x2008u);
  b.step();
  EXPECT_EQ(b.r32(M68kBoard::kStack - 4), 0x2008u);
  b.step();
  EXPECT_EQ(b.pc(), 0x2008u);
  // The JSR at $1006 is one word long, so it returns to $1008, and its push lies below the long
  // left by PEA.
  EXPECT_EQ(b.r32(M68kBoard::kStack - 8), 0x1008u);
  b.step();
  EXPECT_EQ(b.pc(), 0x200Cu);
}

// LINK pushes A6, copies the resulting A7 into A6, then adds the displacement to A7. UNLK undoes
// this from A6 alone, so the 16 bytes reserved need no separate release.
TEST(M68000Modes, LinkAndUnlink) {
  M68kBoard b;
  b.code({0x4E56, 0xFFF0, 0x4E5E});  // LINK A6,#-16; UNLK A6
  b.set_a(6, 0xA5A5A5A5);
  b.step();
  EXPECT_EQ(b.a(6), M68kBoard::kStack - 4);
  EXPECT_EQ(b.a(7), M68kBoard::kStack - 4 - 16);
  EXPECT_EQ(b.r32(M68kBoard::kStack - 4), 0xA5A5A5A5u);
  b.step();
  EXPECT_EQ(b.a(6), 0xA5A5A5A5u);
  EXPECT_EQ(b.a(7), M68kBoard::kStack);
}

// A predecrement mask is reversed, with D0 at bit 15 and A0 at bit 7. Registers are stored from A0
// down to D0, which leaves them ascending in memory.
TEST(M68000Modes, MovemOrderAndSignExtension) {
  M68kBoard b;
  // MOVEM.L D0-D1/A0,-(A7); MOVEM.W (A7)+,D2-D4
  b.code({0x48E7, 0xC080, 0x4C9F, 0x001C});
  b.set_d(0, 0x11111111);
  b.set_d(1, 0x22228222);
  b.set_a(0, 0x33333333);
  b.step();
  const uint32_t sp = M68kBoard::kStack - 12;
  EXPECT_EQ(b.a(7), sp);
  EXPECT_EQ(b.r32(sp), 0x11111111u);
  EXPECT_EQ(b.r32(sp + 4), 0x22228222u);
  EXPECT_EQ(b.r32(sp + 8), 0x33333333u);
  b.step();
  EXPECT_EQ(b.d(2), 0x00001111u);
  EXPECT_EQ(b.d(3), 0x00001111u);
  // The word load walks the stored longs in halves: D2 and D3 get the two halves of the old D0,
  // and D4 the upper half of the old D1.
  EXPECT_EQ(b.d(4), 0x00002222u);
  // Three words were popped, so A7 rises by 6 of the 12 bytes pushed.
  EXPECT_EQ(b.a(7), sp + 6);
}

TEST(M68000Modes, MovemPredecrementStoresTheOriginalAddressRegister) {
  M68kBoard b;
  // MOVEM.L A0,-(A1) (A0 is bit 7 of a predecrement mask); MOVEM.L A1,-(A1)
  b.code({0x48E1, 0x0080, 0x48E1, 0x0040});
  b.set_a(0, 0x2000);
  b.set_a(1, 0x2000);
  b.step();
  EXPECT_EQ(b.r32(0x1FFC), 0x2000u);
  EXPECT_EQ(b.a(1), 0x1FFCu);
  b.step();  // the 68000 stores A1 as it was before the instruction
  EXPECT_EQ(b.r32(0x1FF8), 0x1FFCu);
  EXPECT_EQ(b.a(1), 0x1FF8u);
}

TEST(M68000Modes, MovepExchangeTasAndScc) {
  M68kBoard b;
  // MOVEP.L D0,0(A0); MOVEP.W 2(A0),D1; EXG D2,A3; TAS (A0); ST (A1)
  b.code({0x01C8, 0x0000, 0x0308, 0x0002, 0xC58B, 0x4AD0, 0x50D1});
  b.set_a(0, 0x2000);
  b.set_a(1, 0x2100);
  b.set_d(0, 0x01020304);
  b.set_d(1, 0xFFFFFFFF);
  b.set_d(2, 0xD2D2D2D2);
  b.set_a(3, 0xA3A3A3A3);
  b.step();
  EXPECT_EQ(b.r8(0x2000), 0x01u);
  EXPECT_EQ(b.r8(0x2002), 0x02u);
  EXPECT_EQ(b.r8(0x2004), 0x03u);
  EXPECT_EQ(b.r8(0x2006), 0x04u);
  // MOVEP uses every other byte, so the odd addresses between keep their contents.
  EXPECT_EQ(b.r8(0x2001), 0x00u);
  b.step();
  // The bytes at $2002 and $2004 form the low word; the upper half of D1 is kept.
  EXPECT_EQ(b.d(1), 0xFFFF0203u);
  b.step();
  EXPECT_EQ(b.d(2), 0xA3A3A3A3u);
  EXPECT_EQ(b.a(3), 0xD2D2D2D2u);
  b.step();
  EXPECT_EQ(b.r8(0x2000), 0x81u);
  // TAS sets the flags from the byte as read, $01, before bit 7 is set, so N is clear although $81
  // is stored.
  EXPECT_EQ(b.ccr() & (N | Z), 0u);
  b.step();
  EXPECT_EQ(b.r8(0x2100), 0xFFu);
}

TEST(M68000Modes, StatusRegisterMoves) {
  M68kBoard b;
  // MOVE SR,D0; MOVE #$001F,CCR; MOVE #$0700,SR (to user mode); MOVE SR,D1 is
  // allowed in user mode on the 68000
  b.code({0x40C0, 0x44FC, 0x001F, 0x46FC, 0x0700, 0x40C1});
  b.set_a(7, 0x8000);
  b.step();
  EXPECT_EQ(b.d(0) & 0xFFFF, 0x2700u);
  b.step();
  EXPECT_EQ(b.sr(), 0x271Fu);
  b.step();
  EXPECT_EQ(b.sr(), 0x0700u);
  // Leaving supervisor state banks the old A7 as the interrupt stack pointer.
  EXPECT_EQ(b.reg(M68K_REG_ISP), 0x8000);
  b.step();
  EXPECT_EQ(b.d(1) & 0xFFFF, 0x0700u);
  // Had the last MOVE trapped as privileged, the program counter would be at a handler instead of
  // just past the instruction.
  EXPECT_EQ(b.pc(), 0x100Cu);
}

TEST(M68000Modes, MoveUspAndStackSwitch) {
  M68kBoard b;
  // MOVE A0,USP; MOVE USP,A1; ANDI #$DFFF,SR -> user stack becomes A7
  b.code({0x4E60, 0x4E69, 0x027C, 0xDFFF});
  b.set_a(0, 0x4000);
  b.step();
  b.step();
  EXPECT_EQ(b.a(1), 0x4000u);
  // The mask clears only bit 13, the supervisor bit, so A7 now reads the user stack pointer set
  // through A0 while the supervisor one is kept.
  b.step();
  EXPECT_EQ(b.a(7), 0x4000u);
  EXPECT_EQ(b.reg(M68K_REG_ISP), M68kBoard::kStack);
}

}  // namespace

// The 68020 family's additions: long multiply and divide, bit fields, the
// extended addressing modes, control registers, frame formats and the other
// instructions the 68000 does not have.
#include "tests/cpu/kit/m68000/m68k_fixture.h"

namespace {

uint32_t landing(uint32_t vector) { return 0x400 + 4 * vector; }

struct LongCase {
  const char* name;
  std::initializer_list<uint16_t> code;
  uint32_t d0, d1, d2;
  uint32_t d0_out, d2_out, ccr_out;
};

void run_long_table(const LongCase* cases, size_t n, cpu_info_fn info = m68020_info) {
  for (size_t i = 0; i < n; ++i) {
    const LongCase& k = cases[i];
    M68kBoard b(info);
    b.code(k.code);
    b.set_d(0, k.d0);
    b.set_d(1, k.d1);
    b.set_d(2, k.d2);
    b.step();
    EXPECT_EQ(b.pc(), M68kBoard::kCode + 2 * k.code.size()) << k.name;
    EXPECT_EQ(b.d(0), k.d0_out) << k.name;
    EXPECT_EQ(b.d(2), k.d2_out) << k.name;
    EXPECT_EQ(b.ccr(), k.ccr_out) << k.name;
  }
}

TEST(M68020, LongMultiplyAndDivide) {
  static const LongCase cases[] = {
      // MULU.L D1,D0 (32-bit product; V on overflow)
      {"MULU.L overflow", {0x4C01, 0x0000}, 0x10000, 0x10000, 0, 0, 0, Z | V},
      {"MULU.L 64-bit into D2:D0", {0x4C01, 0x0402}, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x00000001, 0xFFFFFFFE, N},
      {"MULS.L -2*3", {0x4C01, 0x0800}, 0xFFFFFFFE, 3, 0, 0xFFFFFFFA, 0, N},
      {"MULS.L 64-bit", {0x4C01, 0x0C02}, 0x80000000, 2, 0, 0x00000000, 0xFFFFFFFF, N},
      // DIVU.L D1,D0: quotient only; DIVUL.L D1,D2:D0: remainder to D2
      {"DIVU.L 100/7", {0x4C41, 0x0000}, 100, 7, 0x55, 14, 0x55, 0},
      {"DIVUL.L 100/7", {0x4C41, 0x0002}, 100, 7, 0, 14, 2, 0},
      {"DIVS.L 64-bit -100/7", {0x4C41, 0x0C02}, 0xFFFFFF9C, 7, 0xFFFFFFFF, 0xFFFFFFF2, 0xFFFFFFFE, N},
      {"DIVU.L 64-bit overflow", {0x4C41, 0x0402}, 0, 1, 1, 0, 1, N | V},
      {"EXTB.L", {0x49C0}, 0x12345680, 0, 0, 0xFFFFFF80, 0, N},
  };
  run_long_table(cases, std::size(cases));
}

TEST(M68020, FormatTwoFrameForZeroDivide) {
  M68kBoard b(m68020_info);
  b.code({0x4C41, 0x0000});  // DIVU.L D1,D0 with D1 = 0
  b.set_d(0, 5);
  b.step();
  const uint32_t sp = M68kBoard::kStack - 12;
  EXPECT_EQ(b.pc(), landing(5));
  EXPECT_EQ(b.a(7), sp);
  EXPECT_EQ(b.r32(sp + 2), 0x1004u);      // next instruction
  EXPECT_EQ(b.r16(sp + 6), 0x2014u);      // format 2, vector offset 0x14
  EXPECT_EQ(b.r32(sp + 8), 0x1000u);      // the instruction that trapped
  b.code({0x4E73}, landing(5));           // RTE skips the extra words
  b.step();
  EXPECT_EQ(b.pc(), 0x1004u);
  EXPECT_EQ(b.a(7), M68kBoard::kStack);
}

TEST(M68020, FormatZeroFrameAndVectorBase) {
  M68kBoard b(m68020_info);
  // MOVE.L #$8000,D0; MOVEC D0,VBR; MOVEC VBR,D1; TRAP #0
  b.code({0x203C, 0x0000, 0x8000, 0x4E7B, 0x0801, 0x4E7A, 0x1801, 0x4E40});
  b.w32(0x8000 + 32 * 4, 0x9000);
  for (int i = 0; i < 4; ++i) b.step();
  EXPECT_EQ(b.d(1), 0x8000u);
  EXPECT_EQ(b.reg(M68K_REG_VBR), 0x8000);
  EXPECT_EQ(b.pc(), 0x9000u);
  const uint32_t sp = M68kBoard::kStack - 8;
  EXPECT_EQ(b.a(7), sp);
  EXPECT_EQ(b.r16(sp), 0x2700u);
  EXPECT_EQ(b.r32(sp + 2), 0x1010u);
  EXPECT_EQ(b.r16(sp + 6), 0x0080u);
}

TEST(M68020, CacheControlRegisterKeepsOnlyItsStoredBits) {
  M68kBoard b(m68ec020_info);
  // MOVEQ #-1,D0; MOVEC D0,CACR; MOVEC CACR,D2
  b.code({0x70FF, 0x4E7B, 0x0002, 0x4E7A, 0x2002});
  b.step();
  b.step();
  b.step();
  EXPECT_EQ(b.d(2), 0x3u);  // enable and freeze; the clear bits read as zero
  EXPECT_EQ(b.reg(M68K_REG_CACR), 3);
}

TEST(M68020, ControlRegistersArePrivileged) {
  M68kBoard b(m68020_info);
  b.code({0x4E7A, 0x1801});  // MOVEC VBR,D1 in user mode
  b.set_sr(0x0000);
  b.step();
  EXPECT_EQ(b.pc(), landing(8));
  M68kBoard c(m68020_info);
  c.code({0x40C0});  // MOVE SR,D0 is privileged from the 68010 on
  c.set_sr(0x0000);
  c.step();
  EXPECT_EQ(c.pc(), landing(8));
}

TEST(M68020, ExtendedAddressingModes) {
  struct Case {
    const char* name;
    std::initializer_list<uint16_t> code;
    uint32_t d0;
  };
  // A0 = $2000, D1 = 4 in every case.
  const Case cases[] = {
      {"(0,A0,D1.L*4)", {0x2030, 0x1C00}, 0x20102010},
      {"(bd.L,A0,D1.W*2)", {0x2030, 0x1330, 0x0000, 0x1000}, 0x30083008},
      {"([4,A0,D1.L],16) pre-indexed", {0x2030, 0x1922, 0x0004, 0x0010}, 0x50105010},
      {"([4,A0],D1.L,16) post-indexed", {0x2030, 0x1926, 0x0004, 0x0010}, 0x60146014},
      {"($2800,ZA0,D1.L*2) base suppressed", {0x2030, 0x1BA0, 0x2800}, 0x28082808},
      {"(16,PC,D1.L*2)", {0x203B, 0x1A10}, 0x101A1A10},
  };
  for (const Case& k : cases) {
    M68kBoard b(m68020_info);
    b.code(k.code);
    b.set_a(0, 0x2000);
    b.set_d(1, 4);
    b.w32(0x2004, 0x6000);  // pointer of the post-indexed case
    b.w32(0x2008, 0x5000);  // pointer of the pre-indexed case
    b.w32(0x2010, 0x20102010);
    b.w32(0x2808, 0x28082808);
    b.w32(0x3008, 0x30083008);
    b.w32(0x5010, 0x50105010);
    b.w32(0x6014, 0x60146014);
    b.w32(0x101A, 0x101A1A10);  // the extension word's address $1002 + 16 + 8
    b.step();
    EXPECT_EQ(b.d(0), k.d0) << k.name;
    EXPECT_EQ(b.pc(), M68kBoard::kCode + 2 * k.code.size()) << k.name;
  }
}

TEST(M68020, BitFieldsInRegistersAndMemory) {
  {
    M68kBoard b(m68020_info);
    // BFEXTU D1{4:8},D0; BFFFO D1{0:0},D2 (width 0 is 32); BFCHG D3{28:8}
    b.code({0xE9C1, 0x0108, 0xEDC1, 0x2000, 0xEAC3, 0x0708});
    b.set_d(1, 0x12345678);
    b.set_d(3, 0);
    b.step();
    EXPECT_EQ(b.d(0), 0x23u);
    b.set_d(1, 0x00010000);
    b.step();
    EXPECT_EQ(b.d(2), 15u);
    b.step();
    EXPECT_EQ(b.d(3), 0xF000000Fu);  // the field wraps from bit 0 back to bit 31
    EXPECT_EQ(b.ccr() & Z, Z);       // flags of the field before the change
  }
  {
    M68kBoard b(m68020_info);
    // BFEXTS (A0){12:8},D0; BFINS D0,(A0){D3:8} with D3 = -4; BFTST (A0){0:4}
    b.code({0xEBD0, 0x0308, 0xEFD0, 0x08C8, 0xE8D0, 0x0004});
    b.set_a(0, 0x2000);
    b.w8(0x1FFF, 0x55);
    b.w8(0x2000, 0x12);
    b.w8(0x2001, 0x3F);
    b.w8(0x2002, 0x85);
    b.set_d(3, static_cast<uint32_t>(-4));
    b.step();
    EXPECT_EQ(b.d(0), 0xFFFFFFF8u);
    EXPECT_EQ(b.ccr() & N, N);
    b.set_d(0, 0xAB);
    b.step();
    EXPECT_EQ(b.r8(0x1FFF), 0x5Au);
    EXPECT_EQ(b.r8(0x2000), 0xB2u);
    b.step();
    EXPECT_EQ(b.ccr() & (N | Z), N);  // top nibble 0xB
  }
}

TEST(M68020, CompareAndSwapAndBounds) {
  M68kBoard b(m68020_info);
  // CAS.L D1,D2,(A0) twice; CMP2.W (A1),D3; CHK2.W (A1),D4
  b.code({0x0ED0, 0x0081, 0x0ED0, 0x0081, 0x02D1, 0x3000, 0x02D1, 0x4800});
  b.set_a(0, 0x2000);
  b.set_a(1, 0x2100);
  b.w32(0x2000, 0x11111111);
  b.w16(0x2100, 10);  // lower bound
  b.w16(0x2102, 20);  // upper bound
  b.set_d(1, 0x11111111);  // compare value
  b.set_d(2, 0x22222222);  // update value
  b.set_d(3, 20);
  b.set_d(4, 21);
  b.step();
  EXPECT_EQ(b.r32(0x2000), 0x22222222u);
  EXPECT_EQ(b.ccr() & Z, Z);
  b.step();  // memory no longer matches: D1 takes the memory value
  EXPECT_EQ(b.d(1), 0x22222222u);
  EXPECT_EQ(b.ccr() & Z, 0u);
  b.step();
  EXPECT_EQ(b.ccr() & (Z | C), Z);  // on the upper bound
  b.step();
  EXPECT_EQ(b.pc(), landing(6));
  EXPECT_EQ(b.r16(M68kBoard::kStack - 12 + 6), 0x2018u);
}

TEST(M68020, OtherAdditions) {
  M68kBoard b(m68020_info);
  // 1000 BRA.L +$100; 1106 LINK.L A6,#-8; 110C TST.W A6; 110E RTD #4;
  b.code({0x60FF, 0x0000, 0x0104});
  b.w16(0x1106, 0x480E);
  b.w32(0x1108, 0xFFFFFFF8);
  b.w16(0x110C, 0x4A4E);
  b.step();
  EXPECT_EQ(b.pc(), 0x1106u);
  b.step();
  EXPECT_EQ(b.a(6), M68kBoard::kStack - 4);
  EXPECT_EQ(b.a(7), M68kBoard::kStack - 12);
  b.step();  // TST.W A6: $FFFC
  EXPECT_EQ(b.ccr() & (N | Z), N);

  M68kBoard r(m68020_info);
  r.code({0x4E74, 0x0008});  // RTD #8
  r.set_a(7, 0x7000);
  r.w32(0x7000, 0x3000);
  r.step();
  EXPECT_EQ(r.pc(), 0x3000u);
  EXPECT_EQ(r.a(7), 0x700Cu);

  M68kBoard p(m68020_info);
  // PACK D0,D1,#0; UNPK D1,D2,#$3030; TRAPEQ.W #1 (taken with Z)
  p.code({0x8340, 0x0000, 0x8581, 0x3030, 0x57FA, 0x0001});
  p.set_d(0, 0x0305);
  p.step();
  EXPECT_EQ(p.d(1) & 0xFF, 0x35u);
  p.step();
  EXPECT_EQ(p.d(2) & 0xFFFF, 0x3335u);
  p.set_ccr(Z);
  p.step();
  EXPECT_EQ(p.pc(), landing(7));
}

TEST(M68020, MisalignedDataIsAllowed) {
  M68kBoard b(m68020_info);
  b.code({0x2010, 0x2280});  // MOVE.L (A0),D0; MOVE.L D0,(A1)
  b.set_a(0, 0x2001);
  b.set_a(1, 0x3003);
  b.w32(0x2000, 0x00112233);
  b.w8(0x2004, 0x44);
  b.step();
  EXPECT_EQ(b.d(0), 0x11223344u);
  b.step();
  EXPECT_EQ(b.r32(0x3003 - 3), 0x00000011u);
  EXPECT_EQ(b.r32(0x3004), 0x22334400u);
}

TEST(M68020, InterruptOnTheMasterStackLeavesAThrowawayFrame) {
  M68kBoard b(m68020_info);
  b.code({0x4E71});
  b.set_reg(M68K_REG_MSP, 0x60000);
  b.set_sr(0x3000);  // supervisor, master stack, mask 0
  EXPECT_EQ(b.a(7), 0x60000u);
  b.set_line(3, CPU_LINE_ASSERT);
  EXPECT_EQ(b.pc(), landing(27));
  EXPECT_EQ(b.r16(0x60000 - 2), 0x006Cu);  // format 0 on the master stack
  EXPECT_EQ(b.r16(0x60000 - 8), 0x3000u);
  const uint32_t isp = M68kBoard::kStack - 8;
  EXPECT_EQ(b.a(7), isp);
  EXPECT_EQ(b.r16(isp + 6), 0x106Cu);  // format 1 throwaway on the interrupt stack
  EXPECT_EQ(b.sr(), 0x2300u);
  b.code({0x4E73}, landing(27));  // RTE follows the throwaway to the master frame
  b.step();
  EXPECT_EQ(b.pc(), 0x1000u);
  EXPECT_EQ(b.sr(), 0x3000u);
  EXPECT_EQ(b.a(7), 0x60000u);
}

TEST(M68020, TheSixtyEightThousandRejectsTheAdditions) {
  struct Case {
    const char* name;
    std::initializer_list<uint16_t> code;
  };
  const Case cases[] = {
      {"EXTB.L", {0x49C0}},           {"MULU.L", {0x4C01, 0x0000}}, {"BFEXTU", {0xE9C1, 0x0108}},
      {"MOVEC", {0x4E7A, 0x0801}},    {"TST.W A0", {0x4A48}},       {"RTD", {0x4E74, 0x0000}},
      {"CAS.L", {0x0ED0, 0x0081}},    {"LINK.L", {0x480E, 0, 0}},
  };
  for (const Case& k : cases) {
    M68kBoard b;
    b.code(k.code);
    b.step();
    EXPECT_EQ(b.pc(), landing(4)) << k.name;
  }
}

}  // namespace

namespace {

// The 68020 family's own times (cache case: the words come from the
// instruction cache): the instruction's time plus the effective-address fetch
// ((An) 4, d16(An) 5, #imm 2 or 4), not the 68000's.
TEST(M68020, CacheCaseCycles) {
  struct Case {
    const char* name;
    std::initializer_list<uint16_t> code;
    int cycles;
  };
  static const Case cases[] = {
      {"MOVE.L D1,D0", {0x2001}, 2},
      {"MOVE.W (A0),D0", {0x3010}, 6},
      {"MOVE.L D0,(A0)", {0x2080}, 4},
      {"MOVE.L (A0)+,(A1)+", {0x22D8}, 8},
      {"MOVE.W d16(A0),abs.L", {0x33E8, 0x0010, 0x0000, 0x3000}, 11},
      {"MOVEQ", {0x7001}, 2},
      {"ADD.L D1,D0", {0xD081}, 2},
      {"ADD.W (A0),D0", {0xD050}, 6},
      {"ADD.W D0,(A0)", {0xD150}, 8},
      {"ADDI.L #,D0", {0x0680, 0, 1}, 2},
      {"ADDQ.L #1,A0", {0x5288}, 2},
      {"CMPA.L D1,A0", {0xB1C1}, 4},
      {"MULU.W D1,D0", {0xC0C1}, 27},
      {"DIVU.W #3,D0", {0x80FC, 3}, 2 + 44},
      {"MULS.L D1,D0", {0x4C01, 0x0800}, 43},
      {"LSL.W #3,D0", {0xE748}, 4},
      {"ASL.L D1,D0", {0xE3A0}, 8},
      {"ASR.W #1,D0", {0xE240}, 6},
      {"ROXR.B #2,D0", {0xE410}, 12},
      {"BNE.S taken", {0x6602}, 6},
      {"BEQ.S not taken", {0x6702}, 4},
      {"BSR.S", {0x6102}, 7},
      {"DBF D0 looping", {0x51C8, 0xFFFE}, 6},
      {"JMP (A0)", {0x4ED0}, 4},
      {"LEA d16(A0),A1", {0x43E8, 0x0010}, 4},
      {"NOP", {0x4E71}, 2},
      {"LINK A6,#0", {0x4E56, 0x0000}, 5},
      {"TRAP #0", {0x4E40}, 20},
      {"BFEXTU D0{0:8},D1", {0xE9C0, 0x1008}, 8},
      {"MOVEM.L D0-D3,-(A7)", {0x48E7, 0xF000}, 6 + 4 * 4},
  };
  for (const Case& k : cases) {
    M68kBoard b(m68ec020_info);
    b.code(k.code);
    b.set_a(0, 0x2000);
    b.set_a(1, 0x3000);
    b.set_d(0, 5);
    b.set_d(1, 3);
    b.set_ccr(0);
    EXPECT_EQ(b.step(), k.cycles) << k.name;
  }
}

}  // namespace

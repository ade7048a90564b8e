// The extended instructions after ED: the Z180's own (IN0, OUT0, TST,
// TSTIO, MLT, the OTIM family, SLP) and the Z80's, with port selection,
// flags, repeats, cycles and the undefined bytes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/cores/z180/z180_board.h"

namespace {

using namespace z180_test;

using Z180ExtendedGroup = core_test;

// ---- Ports ------------------------------------------------------------------------------------

TEST_F(Z180ExtendedGroup, EightBitPortsFollowIcrAndBcPortsNeedBZero) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t icr;
    uint16_t bc;
    uint8_t a;  // A after the read
  } cases[] = {
      {"IN0 A,(3Fh) with ICR 00h reads ICR", {0xED, 0x38, 0x3F}, 0x00, 0x0000, 0x00},
      {"IN0 A,(3Fh) with ICR 40h goes outside", {0xED, 0x38, 0x3F}, 0x40, 0x0000, 0x5A},
      {"IN0 A,(7Fh) with ICR 40h reads ICR", {0xED, 0x38, 0x7F}, 0x40, 0x0000, 0x40},
      {"IN A,(C) with BC 013Fh goes outside", {0xED, 0x78}, 0x00, 0x013F, 0x5A},
      {"IN A,(C) with BC 003Fh reads ICR", {0xED, 0x78}, 0x00, 0x003F, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(0x100, c.bytes);
    set_io(Z180_ICR, c.icr);
    set_reg(Z180_BC, c.bc);
    set_reg(Z180_AF, 0xFF00);
    step();
    EXPECT_EQ(reg(Z180_AF) >> 8, c.a);
  }
}

TEST_F(Z180ExtendedGroup, InputsSetFlagsFromTheValueAndOutputsWriteTheirRegister) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t answer;
    uint8_t f;
    uint16_t result_af;
    uint16_t result_bc;
    std::vector<port_access> writes;
    int cycles;
  } cases[] = {
      {"IN0 B,(80h) of 00h: Z PV, C kept", {0xED, 0x00, 0x80}, 0x00, 0xD7, 0x1245, 0x0090, {}, 12},
      {"IN0 (80h) changes nothing", {0xED, 0x30, 0x80}, 0x00, 0xD7, 0x12D7, 0x3490, {}, 12},
      {"IN D,(C) of 80h", {0xED, 0x50}, 0x80, 0x01, 0x1281, 0x3490, {}, 9},
      {"IN (C) sets the flags only", {0xED, 0x70}, 0x00, 0x00, 0x1244, 0x3490, {}, 9},
      {"OUT0 (85h),A", {0xED, 0x39, 0x85}, 0, 0xFF, 0x12FF, 0x3490, {{0x0085, 0x12}}, 13},
      {"OUT0 (85h) writes 0", {0xED, 0x31, 0x85}, 0, 0xFF, 0x12FF, 0x3490, {{0x0085, 0x00}}, 13},
      {"OUT (C),C", {0xED, 0x49}, 0, 0xFF, 0x12FF, 0x3490, {{0x3490, 0x90}}, 10},
      {"OUT (C) writes 0", {0xED, 0x71}, 0, 0xFF, 0x12FF, 0x3490, {{0x3490, 0x00}}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(0x100, c.bytes);
    set_reg(Z180_AF, 0x1200 | c.f);
    set_reg(Z180_BC, 0x3490);
    port_answer = c.answer;
    port_writes.clear();
    EXPECT_EQ(step(), c.cycles);
    EXPECT_EQ(reg(Z180_AF), c.result_af) << std::hex << reg(Z180_AF);
    EXPECT_EQ(reg(Z180_BC), c.result_bc) << std::hex << reg(Z180_BC);
    if (c.bytes[1] == 0x50) {
      EXPECT_EQ(reg(Z180_DE) >> 8, 0x80);
    }
    EXPECT_EQ(port_writes, c.writes);
  }
}

// ---- Tests ------------------------------------------------------------------------------------

TEST_F(Z180ExtendedGroup, TestsLeaveAAndSetTheirFlags) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t f;
    uint8_t result_f;
    int cycles;
  } cases[] = {
      {"TST B: Z H PV, C cleared", {0xED, 0x04}, 0x01, 0x54, 9},
      {"TST L costs 10", {0xED, 0x2C}, 0x00, 0x54, 10},
      {"TST (HL)", {0xED, 0x34}, 0x00, 0x18, 9},
      {"TST A", {0xED, 0x3C}, 0x03, 0x1C, 9},
      {"TST n", {0xED, 0x64, 0x0E}, 0x00, 0x18, 6},
      {"TSTIO 0Fh, outside port: Z PV, C kept, H clear", {0xED, 0x74, 0x0F}, 0x11, 0x45, 12},
  };
  b[0x40F0] = 0x0B;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(0x100, c.bytes);
    set_reg(Z180_AF, 0x0F00 | c.f);
    set_reg(Z180_BC, 0xF080);  // B F0h; C the outside port 80h
    set_reg(Z180_HL, 0x40F0);  // L F0h; (HL) 0Bh
    port_answer = 0xF0;
    EXPECT_EQ(step(), c.cycles);
    EXPECT_EQ(reg(Z180_AF), 0x0F00 | c.result_f) << std::hex << reg(Z180_AF);
  }
  // TSTIO on an internal register: C 0Ah is CNTR.
  program(0x100, {0xED, 0x74, 0x0F});
  set_io(Z180_CNTR, 0xF0);
  set_reg(Z180_BC, 0x000A);
  set_reg(Z180_AF, 0x0011);
  step();
  EXPECT_EQ(reg(Z180_AF), 0x0045);
}

// ---- Arithmetic and loads ---------------------------------------------------------------------

TEST_F(Z180ExtendedGroup, SixteenBitArithmeticAndMultiply) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t hl, rr;
    uint8_t f;
    uint16_t result;
    uint8_t result_f;
  } cases[] = {
      {"SBC HL,DE 8000h - 1", {0xED, 0x52}, 0x8000, 0x0001, 0x00, 0x7FFF, 0x16},
      {"SBC HL,HL with C", {0xED, 0x62}, 0x1234, 0x1234, 0x01, 0xFFFF, 0x93},
      {"SBC HL,HL without C", {0xED, 0x62}, 0x1234, 0x1234, 0x00, 0x0000, 0x42},
      {"ADC HL,DE 7FFFh + 0 + C", {0xED, 0x5A}, 0x7FFF, 0x0000, 0x01, 0x8000, 0x94},
      {"ADC HL,DE to 0 with carry out", {0xED, 0x5A}, 0xFFFF, 0x0001, 0x28, 0x0000, 0x51},
      {"ADC HL,SP", {0xED, 0x7A}, 0x1000, 0x2000, 0x00, 0x3000, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(0x100, c.bytes);
    set_reg(Z180_HL, c.hl);
    set_reg(Z180_DE, c.rr);
    set_reg(Z180_SP, c.rr);
    set_reg(Z180_AF, c.f);
    EXPECT_EQ(step(), 10);
    EXPECT_EQ(reg(Z180_HL), c.result);
    EXPECT_EQ(reg(Z180_AF) & 0xFF, c.result_f) << std::hex << (reg(Z180_AF) & 0xFF);
  }
  const struct {
    uint8_t op;
    int pair;
    uint16_t before, after;
  } products[] = {
      {0x4C, Z180_BC, 0xFFFF, 0xFE01},
      {0x5C, Z180_DE, 0x0C0D, 0x009C},
      {0x6C, Z180_HL, 0x0000, 0x0000},
      {0x7C, Z180_SP, 0x1010, 0x0100},
  };
  for (const auto& m : products) {
    program(0x100, {0xED, m.op});
    set_reg(m.pair, m.before);
    set_reg(Z180_AF, 0x12D7);
    EXPECT_EQ(step(), 17);
    EXPECT_EQ(reg(m.pair), m.after);
    EXPECT_EQ(reg(Z180_AF), 0x12D7);  // F unchanged
  }
}

TEST_F(Z180ExtendedGroup, NegDigitRotatesAndWordLoads) {
  b[0x4000] = 0x34;
  program(0x100, {0xED, 0x44,                    // NEG: A 01h -> FFh
                  0xED, 0x54,                    // NEG again (the duplicate): FFh -> 01h
                  0x3E, 0x12, 0xED, 0x67,        // LD A,12h; RRD: (HL) 23h, A 14h
                  0xED, 0x6F,                    // RLD: (HL) 34h, A 12h
                  0xED, 0x43, 0xFF, 0xFF,        // LD (FFFFh),BC
                  0xED, 0x5B, 0xFF, 0xFF,        // LD DE,(FFFFh)
                  0xED, 0x63, 0x00, 0x50,        // LD (5000h),HL
                  0xED, 0x7B, 0x00, 0x50});      // LD SP,(5000h)
  set_reg(Z180_AF, 0x0100);
  set_reg(Z180_HL, 0x4000);
  set_reg(Z180_BC, 0xABCD);
  step();
  EXPECT_EQ(reg(Z180_AF), 0xFFBB);
  step();
  EXPECT_EQ(reg(Z180_AF), 0x0113);
  step();
  EXPECT_EQ(step(), 16);
  EXPECT_EQ(b[0x4000], 0x23);
  EXPECT_EQ(reg(Z180_AF) >> 8, 0x14);
  EXPECT_EQ(step(), 16);
  EXPECT_EQ(b[0x4000], 0x34);
  EXPECT_EQ(reg(Z180_AF), 0x1205);  // C kept from NEG; PV for the even 12h
  EXPECT_EQ(step(), 19);
  EXPECT_EQ(b[0xFFFF], 0xCD);
  EXPECT_EQ(b[0x0000], 0xAB);
  EXPECT_EQ(step(), 18);
  EXPECT_EQ(reg(Z180_DE), 0xABCD);
  step();
  step();
  EXPECT_EQ(reg(Z180_SP), 0x4000);
}

// ---- Control ---------------------------------------------------------------------------------

TEST_F(Z180ExtendedGroup, RefreshAndVectorRegisterLoads) {
  const struct {
    uint8_t a;
    uint8_t result;
  } cases[] = {{0x80, 0x82}, {0x7F, 0x01}};
  for (const auto& c : cases) {
    program(0x100, {0xED, 0x4F, 0xED, 0x5F});  // LD R,A; LD A,R
    set_reg(Z180_AF, c.a << 8);
    step();
    step();
    EXPECT_EQ(reg(Z180_AF) >> 8, c.result);
  }
  program(0x100, {0xED, 0x47, 0x3E, 0x00, 0xED, 0x57});  // LD I,A; LD A,0; LD A,I
  set_reg(Z180_AF, 0x8001);
  set_reg(Z180_IFF2, 1);
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(reg(Z180_I), 0x80);
  EXPECT_EQ(reg(Z180_AF), 0x8085);  // S, PV = IFF2, C kept
  program(0x100, {0xED, 0x57});
  set_reg(Z180_IFF2, 0);
  set_reg(Z180_AF, 0x0012);
  step();
  EXPECT_EQ(reg(Z180_AF), 0x8080);
}

TEST_F(Z180ExtendedGroup, InterruptModes) {
  const struct {
    uint8_t op;
    int mode;
  } cases[] = {{0x46, 0}, {0x4E, 0}, {0x66, 0}, {0x6E, 0}, {0x56, 1}, {0x5E, 2}, {0x7E, 2}};
  for (const auto& c : cases) {
    program(0x100, {0xED, c.op});
    set_reg(Z180_IM, 3);
    EXPECT_EQ(step(), 6);
    EXPECT_EQ(reg(Z180_IM), c.mode) << std::hex << int{c.op};
  }
}

TEST_F(Z180ExtendedGroup, RetnAcceptsTheFirstPendingLine) {
  // I 20h, IL 0: INT1 through 2000h, INT2 through 2002h; INT0 in mode 1.
  b.load(0x2000, {0x00, 0x30, 0x00, 0x31});
  b.load(0x7FFE, {0x34, 0x12});
  const struct {
    bool int0;
    uint16_t pc;
  } cases[] = {{false, 0x3000}, {true, 0x0038}};
  for (const auto& c : cases) {
    fresh_core();
    set_reg(Z180_I, 0x20);
    set_reg(Z180_IM, 1);
    set_reg(Z180_SP, 0x7FFE);
    program(0x100, {0xED, 0x45});
    set_reg(Z180_IFF1, 0);
    set_reg(Z180_IFF2, 1);
    set_line(Z180_INT1, 1);
    set_line(Z180_INT2, 1);
    if (c.int0) set_line(Z180_INT0, 1);
    step();
    EXPECT_EQ(reg(Z180_PC), c.pc);
    EXPECT_EQ(reg(Z180_SP), 0x7FFE);  // popped, then the return address pushed again
    EXPECT_EQ(reg(Z180_IFF1), 0);
  }
  // RETI keeps both flip-flops and accepts nothing.
  fresh_core();
  set_reg(Z180_SP, 0x7FFE);
  program(0x100, {0xED, 0x4D});
  set_reg(Z180_IFF1, 0);
  set_reg(Z180_IFF2, 1);
  set_line(Z180_INT1, 1);
  EXPECT_EQ(step(), 12);
  EXPECT_EQ(reg(Z180_PC), 0x1234);
  EXPECT_EQ(reg(Z180_IFF1), 0);
  EXPECT_EQ(reg(Z180_IFF2), 1);
}

TEST_F(Z180ExtendedGroup, SleepEndsTheCallAndTheNextGoesOnAfterIt) {
  program(0x100, {0xED, 0x76, 0x00});
  EXPECT_EQ(z180_execute(100), 100);
  EXPECT_EQ(reg(Z180_HALT), 2);
  EXPECT_EQ(reg(Z180_PC), 0x102);
  EXPECT_EQ(z180_execute(1), 3);  // the NOP after it
  EXPECT_EQ(reg(Z180_PC), 0x103);
}

TEST_F(Z180ExtendedGroup, UndefinedBytesCostSixAndChangeOnlyPcAndR) {
  std::vector<uint8_t> undefined = {0x02, 0x03, 0x07, 0x0F, 0x17, 0x22, 0x2B, 0x3F, 0x77, 0x7F,
                                    0x80, 0x82, 0x84, 0x8F, 0x9F, 0xA4, 0xAF, 0xB7, 0xBC};
  for (int op = 0xC0; op <= 0xFF; ++op) undefined.push_back(static_cast<uint8_t>(op));
  for (uint8_t op : undefined) {
    SCOPED_TRACE(testing::Message() << "ED " << std::hex << int{op});
    program(0x100, {0xED, op, 0x00});
    for (int p : {Z180_AF, Z180_BC, Z180_DE, Z180_HL, Z180_IX, Z180_IY}) set_reg(p, 0x1111 * (p + 1));
    set_reg(Z180_R, 0);
    port_writes.clear();
    port_reads.clear();
    std::vector<int64_t> before;
    for (int n = Z180_SP; n <= Z180_IO_LINES; ++n) before.push_back(n == Z180_R ? 0 : reg(n));
    EXPECT_EQ(step(), 6);
    EXPECT_EQ(reg(Z180_PC), 0x102);
    EXPECT_EQ(reg(Z180_R), 2);
    for (int n = Z180_SP; n <= Z180_IO_LINES; ++n) {
      if (n != Z180_R) {
        EXPECT_EQ(reg(n), before[n - Z180_SP]) << "register " << n;
      }
    }
    EXPECT_TRUE(port_writes.empty());
    EXPECT_TRUE(port_reads.empty());
  }
}

// ---- Block instructions -----------------------------------------------------------------------

TEST_F(Z180ExtendedGroup, LdirWithBcZeroMovesSixtyFourKilobytes) {
  // A copy onto itself: every byte of the logical space is read and
  // written back, the program among them.
  program(0x100, {0xED, 0xB0, 0x76});
  set_reg(Z180_HL, 0x4000);
  set_reg(Z180_DE, 0x4000);
  set_reg(Z180_BC, 0x0000);
  set_reg(Z180_AF, 0x00C1);
  EXPECT_EQ(z180_execute(1), 12 + 4);
  EXPECT_EQ(reg(Z180_PC), 0x100);
  EXPECT_EQ(reg(Z180_BC), 0xFFFF);
  EXPECT_EQ(z180_execute(65534 * 16 + 12), 65534 * 16 + 12);
  EXPECT_EQ(reg(Z180_PC), 0x102);
  EXPECT_EQ(reg(Z180_BC), 0x0000);
  EXPECT_EQ(reg(Z180_HL), 0x4000);
  EXPECT_EQ(reg(Z180_DE), 0x4000);
  EXPECT_EQ(reg(Z180_HALT), 0);
  EXPECT_EQ(reg(Z180_AF), 0x00C1);  // S Z C kept; PV, H and N clear; A + 0 has no F5 or F3
}

TEST_F(Z180ExtendedGroup, BlockTransfersAndCompares) {
  b.load(0x4000, {0x11, 0x22, 0x01, 0x44});
  // LDI: F5 is bit 1 and F3 bit 3 of A + the byte (17h + 11h = 28h).
  program(0x100, {0xED, 0xA0});
  set_reg(Z180_AF, 0x1700);
  set_reg(Z180_HL, 0x4000);
  set_reg(Z180_DE, 0x5000);
  set_reg(Z180_BC, 0x0002);
  EXPECT_EQ(step(), 12);
  EXPECT_EQ(b[0x5000], 0x11);
  EXPECT_EQ(reg(Z180_HL), 0x4001);
  EXPECT_EQ(reg(Z180_DE), 0x5001);
  EXPECT_EQ(reg(Z180_BC), 0x0001);
  EXPECT_EQ(reg(Z180_AF), 0x170C);  // 28h: bit 3 -> F3; PV while BC is not 0
  // LDD moves down.
  program(0x100, {0xED, 0xA8});
  set_reg(Z180_AF, 0x0000);
  EXPECT_EQ(step(), 12);
  EXPECT_EQ(b[0x5001], 0x22);
  EXPECT_EQ(reg(Z180_HL), 0x4000);
  EXPECT_EQ(reg(Z180_DE), 0x5000);
  EXPECT_EQ(reg(Z180_AF), 0x0020);  // 22h: bit 1 -> F5; BC 0

  // CPI with A 10h on 01h: res 0Fh with H, t 0Eh: F5 and F3 set.
  program(0x100, {0xED, 0xA1});
  set_reg(Z180_AF, 0x1001);
  set_reg(Z180_HL, 0x4002);
  set_reg(Z180_BC, 0x0005);
  step();
  EXPECT_EQ(reg(Z180_AF), 0x103F);

  // CPIR finds 44h at 4003h before BC runs out: Z and PV set.
  program(0x100, {0xED, 0xB1});
  set_reg(Z180_AF, 0x4400);
  set_reg(Z180_HL, 0x4000);
  set_reg(Z180_BC, 0x0010);
  const int cycles[] = {16, 16, 16, 12};
  for (int n : cycles) EXPECT_EQ(step(), n);
  EXPECT_EQ(reg(Z180_PC), 0x102);
  EXPECT_EQ(reg(Z180_HL), 0x4004);
  EXPECT_EQ(reg(Z180_BC), 0x000C);
  EXPECT_EQ(reg(Z180_AF) & 0xC6, 0x46);
  // CPDR runs out: PV clear, Z clear.
  program(0x100, {0xED, 0xB9});
  set_reg(Z180_AF, 0x9900);
  set_reg(Z180_HL, 0x4003);
  set_reg(Z180_BC, 0x0002);
  EXPECT_EQ(step(), 16);
  EXPECT_EQ(step(), 12);
  EXPECT_EQ(reg(Z180_HL), 0x4001);
  EXPECT_EQ(reg(Z180_AF) & 0x46, 0x02);
}

TEST_F(Z180ExtendedGroup, BlockInputAndOutputFlags) {
  const struct {
    const char* what;
    uint8_t op;
    uint16_t bc;
    uint8_t value;
    uint16_t result_bc;
    uint8_t result_f;
  } cases[] = {
      {"INI to B 0", 0xA2, 0x0110, 0x01, 0x0010, 0x40},
      {"IND with PV from the tables", 0xAA, 0x1205, 0x06, 0x1105, 0x04},
      {"INI with carry and N", 0xA2, 0x81FF, 0x80, 0x80FF, 0x93},
      {"IND with C 0 and byte 0: H and C", 0xAA, 0x0200, 0x00, 0x0100, 0x11},
      {"OUTI", 0xA3, 0x0190, 0x01, 0x0090, 0x40},
      {"OUTD", 0xAB, 0x1205, 0x06, 0x1105, 0x04},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool out = c.op & 1;
    program(0x100, {0xED, c.op});
    set_reg(Z180_BC, c.bc);
    set_reg(Z180_HL, 0x4000);
    set_reg(Z180_AF, 0x00FF);
    b[0x4000] = out ? c.value : 0xEE;
    port_answer = c.value;
    port_writes.clear();
    port_reads.clear();
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(reg(Z180_BC), c.result_bc);
    EXPECT_EQ(reg(Z180_AF), c.result_f) << std::hex << reg(Z180_AF);
    EXPECT_EQ(reg(Z180_HL), (c.op & 8) ? 0x3FFF : 0x4001);
    if (out) {
      EXPECT_EQ(port_writes, (std::vector<port_access>{{c.result_bc, c.value}}));  // the new B
    } else {
      EXPECT_EQ(port_reads, (std::vector<uint16_t>{c.bc}));  // B before its decrement
      EXPECT_EQ(b[0x4000], c.value);
    }
  }
}

TEST_F(Z180ExtendedGroup, RepeatingOutputsStopWhenBReachesZero) {
  // OTIR with B 1: one byte to port 0080h with B 0, no repeat.
  b.load(0x4000, {0x11, 0x22});
  program(0x100, {0xED, 0xB3});
  set_reg(Z180_BC, 0x0180);
  set_reg(Z180_HL, 0x4000);
  EXPECT_EQ(step(), 12);
  EXPECT_EQ(reg(Z180_PC), 0x102);
  EXPECT_EQ(port_writes, (std::vector<port_access>{{0x0080, 0x11}}));

  // OTIMR with B 2: ports C and C + 1 (upper byte 0), then Z and N.
  port_writes.clear();
  program(0x100, {0xED, 0x93});
  set_reg(Z180_BC, 0x0280);
  set_reg(Z180_HL, 0x4000);
  set_reg(Z180_AF, 0x00FF);
  EXPECT_EQ(step(), 6 + 4);
  EXPECT_EQ(reg(Z180_AF), 0x0002);
  EXPECT_EQ(reg(Z180_PC), 0x100);
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(reg(Z180_PC), 0x102);
  EXPECT_EQ(port_writes, (std::vector<port_access>{{0x0080, 0x11}, {0x0081, 0x22}}));
  EXPECT_EQ(reg(Z180_BC), 0x0082);
  EXPECT_EQ(reg(Z180_HL), 0x4002);
  EXPECT_EQ(reg(Z180_AF), 0x0042);

  // OTDM: one step down; OTDMR repeats with OTIR's extra entry.
  port_writes.clear();
  program(0x100, {0xED, 0x8B, 0xED, 0x9B});
  set_reg(Z180_BC, 0x0381);
  set_reg(Z180_HL, 0x4001);
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(step(), 6 + 4);
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(port_writes, (std::vector<port_access>{{0x0081, 0x22}, {0x0080, 0x11}, {0x007F, 0x00}}));
  EXPECT_EQ(reg(Z180_BC), 0x007E);
  EXPECT_EQ(reg(Z180_HL), 0x3FFE);
}

TEST_F(Z180ExtendedGroup, ReplacedTableChargesTheNextInstruction) {
  static uint8_t sevens[256];
  std::fill(std::begin(sevens), std::end(sevens), uint8_t{7});
  static uint8_t no_extra[256] = {};
  program(0x100, {0xED, 0x00, 0x80, 0xED, 0xB0});
  set_reg(Z180_BC, 0x0002);
  set_cycle_table(Z180_TABLE_ED, sevens);
  EXPECT_EQ(step(), 7);
  set_cycle_table(Z180_TABLE_EX, no_extra);
  EXPECT_EQ(step(), 7);  // LDIR repeating, with no extra cycles
  set_cycle_table(Z180_TABLE_ED, nullptr);
  set_cycle_table(Z180_TABLE_EX, nullptr);
  EXPECT_EQ(step(), 12 + 4);
}

}  // namespace

// HD6309 additions: registers, new instructions, native mode and its
// timing and stacking, the illegal-opcode and divide-by-zero traps.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/m6809/harness.h"

namespace {

using m6809_test::Machine;

// Condition code bits. The half-carry bit has no name here, so the ADDF case spells it as 0x20. E
// marks a stacked frame as holding the entire state.
enum : uint8_t { C = 0x01, V = 0x02, Z = 0x04, N = 0x08, I = 0x10, F = 0x40, E = 0x80 };

// D is A:B and W is E:F, high byte first, so A = 0x12 and B = 0x34 read as 0x1234.
int64_t d_of(const Machine& m) { return (m.reg(M6809_A) << 8) | m.reg(M6809_B); }
int64_t w_of(const Machine& m) { return (m.reg(HD6309_E) << 8) | m.reg(HD6309_F); }

// One instruction at 0x1000 with D, W, X and CC given; operand memory at
// 0x0040 and 0x4000 (X points there).
struct Case {
  const char* name;
  std::vector<uint8_t> code;
  uint16_t d, w;
  uint8_t cc;
  uint16_t out_d, out_w;
  uint8_t out_cc;
  int cycles;
};

TEST(Hd6309, NewInstructions) {
  // DIVD leaves the quotient in B and the remainder in A: 7 / 2 gives 0x0103, and C reports an odd
  // quotient. A quotient of 200 is too big for a signed byte but is still stored, with V and N
  // set; 0x0400 / 2 = 512 does not fit a byte at all, so D stays as it was. DIVQ divides D:W and
  // puts the remainder in D and the quotient in W: 1000 / 7 is 142 (0x8E), remainder 6.
  const Case cases[] = {
      {"LDQ immediate", {0xCD, 0x12, 0x34, 0x56, 0x78}, 0, 0, 0, 0x1234, 0x5678, 0, 5},
      {"LDQ zero", {0xCD, 0, 0, 0, 0}, 1, 1, N | V, 0, 0, Z, 5},
      {"SEXW", {0x14}, 0x1234, 0x8000, 0, 0xFFFF, 0x8000, N, 4},
      {"ADDW carry", {0x10, 0x8B, 0x00, 0x01}, 0, 0xFFFF, 0, 0, 0x0000, Z | C, 5},
      {"SUBW", {0x10, 0x80, 0x00, 0x01}, 0, 0x8000, 0, 0, 0x7FFF, V, 5},
      {"CMPW", {0x10, 0x81, 0x12, 0x34}, 0, 0x1234, 0, 0, 0x1234, Z, 5},
      {"LDW", {0x10, 0x86, 0x80, 0x00}, 0, 0, 0, 0, 0x8000, N, 4},
      {"SBCD", {0x10, 0x82, 0x00, 0x01}, 0x0001, 0, C, 0xFFFF, 0, N | C, 5},
      {"ADCD", {0x10, 0x89, 0x00, 0x01}, 0x7FFE, 0, C, 0x8000, 0, N | V, 5},
      {"ANDD", {0x10, 0x84, 0x0F, 0x0F}, 0xF0F0, 0, V, 0, 0, Z, 5},
      {"ORD", {0x10, 0x8A, 0x80, 0x01}, 0x0100, 0, 0, 0x8101, 0, N, 5},
      {"EORD", {0x10, 0x88, 0xFF, 0xFF}, 0xFFFF, 0, 0, 0, 0, Z, 5},
      {"BITD keeps D", {0x10, 0x85, 0x80, 0x00}, 0x8000, 0, 0, 0x8000, 0, N, 5},
      {"NEGD", {0x10, 0x40}, 0x0001, 0, 0, 0xFFFF, 0, N | C, 3},
      {"ASLD", {0x10, 0x48}, 0x4001, 0, 0, 0x8002, 0, N | V, 3},
      {"LSRW", {0x10, 0x54}, 0, 0x0001, 0, 0, 0, Z | C, 3},
      {"INCW", {0x10, 0x5C}, 0, 0x7FFF, 0, 0, 0x8000, N | V, 3},
      {"CLRD", {0x10, 0x4F}, 0x1234, 0, N | C, 0, 0, Z, 3},
      {"ADDR A,B", {0x10, 0x30, 0x89}, 0x1020, 0, 0, 0x1030, 0, 0, 4},
      {"ADDR D,W", {0x10, 0x30, 0x06}, 0x0001, 0xFFFF, 0, 0x0001, 0x0000, Z | C, 4},
      {"SUBR W,D", {0x10, 0x32, 0x60}, 0x0000, 0x0001, 0, 0xFFFF, 0x0001, N | C, 4},
      {"CMPR E,A keeps A", {0x10, 0x37, 0xE8}, 0x4000, 0x4000, 0, 0x4000, 0x4000, Z, 4},
      {"EORR zero register", {0x10, 0x36, 0xC9}, 0x00FF, 0, 0, 0x00FF, 0, N, 4},
      {"LDE immediate", {0x11, 0x86, 0x80}, 0, 0, 0, 0, 0x8000, N, 3},
      {"ADDF", {0x11, 0xCB, 0x01}, 0, 0x00FF, 0, 0, 0x0000, Z | C | 0x20, 3},
      {"DECE", {0x11, 0x4A}, 0, 0x8000, 0, 0, 0x7F00, V, 3},
      {"TSTF", {0x11, 0x5D}, 0, 0x0000, V, 0, 0, Z, 3},
      {"DIVD", {0x11, 0x8D, 0x02}, 0x0007, 0, 0, 0x0103, 0, C, 25},
      {"DIVD signed", {0x11, 0x8D, 0x02}, 0xFFF9, 0, 0, 0xFFFD, 0, N | C, 25},
      {"DIVD 8-bit overflow", {0x11, 0x8D, 0x01}, 0x00C8, 0, 0, 0x00C8, 0, V | N, 25},
      {"DIVD range overflow", {0x11, 0x8D, 0x02}, 0x0400, 0, 0, 0x0400, 0, V, 25},
      {"DIVQ", {0x11, 0x8E, 0x00, 0x07}, 0x0000, 1000, 0, 0x0006, 0x008E, 0, 34},
      {"MULD signed", {0x11, 0x8F, 0x00, 0x03}, 0xFFFE, 0, 0, 0xFFFF, 0xFFFA, N, 28},
  };
  // One machine serves the whole table, so each pass must set PC, both accumulator pairs and CC
  // again, or results of the previous case would leak in.
  Machine m(&hd6309_info);
  for (const Case& k : cases) {
    m.load(0x1000, k.code.data(), k.code.size());
    m.set(M6809_PC, 0x1000);
    m.set(M6809_A, k.d >> 8);
    m.set(M6809_B, k.d & 0xFF);
    m.set(HD6309_E, k.w >> 8);
    m.set(HD6309_F, k.w & 0xFF);
    m.set(M6809_CC, k.cc);
    const int cycles = m.step();
    EXPECT_EQ(d_of(m), k.out_d) << k.name;
    EXPECT_EQ(w_of(m), k.out_w) << k.name;
    EXPECT_EQ(m.reg(M6809_CC), k.out_cc) << k.name;
    EXPECT_EQ(cycles, k.cycles) << k.name;
    // None of the cases branches, so PC must end just past the instruction; a wrong operand length
    // shows up here.
    EXPECT_EQ(m.reg(M6809_PC), 0x1000 + static_cast<int>(k.code.size())) << k.name;
  }
}

TEST(Hd6309, MemoryImmediateAndBitInstructions) {
  struct MemCase {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a, b, mem;
    uint8_t out_a, out_mem, out_cc;
    int cycles;
  };
  // The immediate of OIM, AIM, EIM and TIM comes before the address. In the bit instructions the
  // byte after the opcode packs the register in its top two bits (01 is A, 10 is B), then three
  // bits of memory bit number, then three of register bit number: 0x78 is 01 111 000, so A bit 0
  // takes memory bit 7.
  const MemCase cases[] = {
      {"OIM direct", {0x01, 0x0F, 0x40}, 0, 0, 0xF0, 0, 0xFF, N, 6},
      {"AIM direct", {0x02, 0x0F, 0x40}, 0, 0, 0xF0, 0, 0x00, Z, 6},
      {"EIM extended", {0x75, 0xFF, 0x00, 0x40}, 0, 0, 0x0F, 0, 0xF0, N, 7},
      {"TIM leaves memory", {0x0B, 0x80, 0x40}, 0, 0, 0x80, 0, 0x80, N, 4},
      {"LDBT A.0 = mem.7", {0x11, 0x36, 0x78, 0x40}, 0x00, 0, 0x80, 0x01, 0x80, 0, 7},
      {"STBT mem.0 = B.3", {0x11, 0x37, 0x83, 0x40}, 0, 0x08, 0x00, 0, 0x01, 0, 7},
      {"BIAND A.7 &= !mem.0", {0x11, 0x31, 0x47, 0x40}, 0x80, 0, 0x01, 0x00, 0x01, 0, 7},
      {"BEOR A.1 ^= mem.1", {0x11, 0x34, 0x49, 0x40}, 0x02, 0, 0x02, 0x00, 0x02, 0, 7},
  };
  Machine m(&hd6309_info);
  for (const MemCase& k : cases) {
    m.load(0x1000, k.code.data(), k.code.size());
    m.set(M6809_PC, 0x1000);
    m.set(M6809_A, k.a);
    m.set(M6809_B, k.b);
    m.set(M6809_CC, 0);
    // The operand byte is written again for each case because most of these instructions modify
    // it.
    m.mem[0x40] = k.mem;
    const int cycles = m.step();
    EXPECT_EQ(m.reg(M6809_A), k.out_a) << k.name;
    EXPECT_EQ(m.mem[0x40], k.out_mem) << k.name;
    EXPECT_EQ(m.reg(M6809_CC), k.out_cc) << k.name;
    EXPECT_EQ(cycles, k.cycles) << k.name;
  }
}

TEST(Hd6309, QuadAndWordStores) {
  Machine m(&hd6309_info);
  m.load(0x1000, {
                     0xCD, 0x89, 0xAB, 0xCD, 0xEF,  // LDQ #$89ABCDEF
                     0x10, 0xFD, 0x40, 0x00,        // STQ $4000
                     0x10, 0xB7, 0x50, 0x00,        // STW $5000
                     0x11, 0xF7, 0x50, 0x02,        // STF $5002
                     0x4F, 0x5F,                    // CLRA ; CLRB
                     0x10, 0xFC, 0x40, 0x00,        // LDQ $4000
                     0x10, 0x38, 0x10, 0x39,        // PSHSW ; PULSW
                 });
  m.set(M6809_PC, 0x1000);
  m.set(M6809_S, 0x0F00);
  // Each step below runs one instruction of the listing above, so adding or removing an
  // instruction there shifts every check that follows.
  m.step();
  EXPECT_EQ(m.step(), 9);
  EXPECT_EQ(m.peek16(0x4000), 0x89AB);
  EXPECT_EQ(m.peek16(0x4002), 0xCDEF);
  EXPECT_EQ(m.reg(M6809_CC) & N, N);
  m.step();
  EXPECT_EQ(m.peek16(0x5000), 0xCDEF);
  m.step();
  EXPECT_EQ(m.mem[0x5002], 0xEF);
  // CLRA and CLRB wipe D, so the value checked after the next step can only come from the LDQ.
  m.step();
  m.step();
  EXPECT_EQ(m.step(), 9);
  EXPECT_EQ(d_of(m), 0x89AB);
  // PSHSW lowers S by two, from 0x0F00 to 0x0EFE, and stores W there with its high byte first.
  m.step();
  EXPECT_EQ(m.peek16(0x0EFE), 0xCDEF);
  // Clearing E spoils W, so the comparison after PULSW proves that the pull restored it.
  m.set(HD6309_E, 0);
  m.step();
  EXPECT_EQ(w_of(m), 0xCDEF);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00);
}

TEST(Hd6309, TransfersOfTheNewRegisters) {
  Machine m(&hd6309_info);
  // The byte after each opcode names the source in its high nibble and the destination in its low
  // one. The second transfer reads the zero register and clears A but not B, so D is 0x0034 when
  // the exchange swaps it with W. The last one copies a word into a byte register, which takes the
  // low byte 0x34.
  m.load(0x1000, {0x1F, 0x71, 0x1F, 0xC8, 0x1E, 0x06, 0x1F, 0x6E});  // TFR V,X ; TFR 0,A ; EXG D,W ; TFR W,E
  m.set(M6809_PC, 0x1000);
  m.set(HD6309_V, 0xBEEF);
  m.set(M6809_A, 0x12);
  m.set(M6809_B, 0x34);
  m.set(HD6309_E, 0x56);
  m.set(HD6309_F, 0x78);
  m.step();
  EXPECT_EQ(m.reg(M6809_X), 0xBEEF);
  m.step();
  EXPECT_EQ(m.reg(M6809_A), 0);
  m.step();
  EXPECT_EQ(d_of(m), 0x5678);
  EXPECT_EQ(w_of(m), 0x0034);
  m.step();
  EXPECT_EQ(m.reg(HD6309_E), 0x34);
}

TEST(Hd6309, BlockMoves) {
  struct Tfm {
    const char* name;
    uint8_t op;
    uint16_t x, y;
    uint16_t x_after, y_after;
    std::vector<uint8_t> dest;  // bytes at 0x5000..
  };
  // Source bytes 0x4000.. = 1 2 3 4 (and 0x3FFD.. = 7 8 9 for the decrementing form).
  const Tfm cases[] = {
      {"r+,r+", 0x38, 0x4000, 0x5000, 0x4004, 0x5004, {1, 2, 3, 4}},
      {"r-,r-", 0x39, 0x4003, 0x5003, 0x3FFF, 0x4FFF, {1, 2, 3, 4}},
      {"r+,r", 0x3A, 0x4000, 0x5000, 0x4004, 0x5000, {4, 0, 0, 0}},
      {"r,r+", 0x3B, 0x4000, 0x5000, 0x4000, 0x5004, {1, 1, 1, 1}},
  };
  for (const Tfm& k : cases) {
    // Constructing a Machine clears the slot's memory, which the r+,r case relies on: its four
    // bytes all land on 0x5000, the last one stays, and the three bytes after it must still be
    // zero.
    Machine m(&hd6309_info);
    m.load(0x4000, {1, 2, 3, 4});
    // The first 0x12 is the register byte, source X and destination Y; only the two after it are
    // executed as NOPs.
    m.load(0x1000, {0x11, k.op, 0x12, 0x12, 0x12});  // TFM X,Y ; NOP ; NOP
    m.set(M6809_PC, 0x1000);
    m.set(M6809_X, k.x);
    m.set(M6809_Y, k.y);
    m.set(HD6309_F, 4);
    // The move takes 6 + 4 * 3 = 18 cycles. A budget of 19 leaves one cycle, enough to start the
    // two-cycle NOP, so the run overshoots to 20.
    EXPECT_EQ(m.run(6 + 4 * 3 + 1), 6 + 4 * 3 + 2) << k.name;  // the move, then one NOP
    EXPECT_EQ(m.reg(M6809_X), k.x_after) << k.name;
    EXPECT_EQ(m.reg(M6809_Y), k.y_after) << k.name;
    EXPECT_EQ(w_of(m), 0) << k.name;
    for (size_t i = 0; i < k.dest.size(); ++i) EXPECT_EQ(m.mem[0x5000 + i], k.dest[i]) << k.name << i;
    EXPECT_EQ(m.reg(M6809_PC), 0x1003 + 1) << k.name;  // and a NOP after it
  }
}

TEST(Hd6309, LongBlockMoveIsInterruptible) {
  Machine m(&hd6309_info);
  m.poke16(0xFFF8, 0x2000);
  m.load(0x2000, {0x3B});  // RTI
  for (int i = 0; i < 0x100; ++i) m.mem[0x4000 + i] = static_cast<uint8_t>(i);
  m.load(0x1000, {0x11, 0x38, 0x12, 0x12});  // TFM X+,Y+ ; NOP
  m.set(M6809_PC, 0x1000);
  m.set(M6809_S, 0x0F00);
  m.set(M6809_X, 0x4000);
  m.set(M6809_Y, 0x5000);
  // E is the high byte of W, so 1 here with F at zero makes the count 0x0100.
  m.set(HD6309_E, 0x01);  // 256 bytes
  m.set(M6809_CC, 0);
  // At 6 cycles plus 3 a byte, 60 cycles cover about 18 of the 256 bytes, so the run must stop
  // inside the move.
  m.run(60);
  EXPECT_EQ(m.reg(M6809_PC), 0x1000);  // still on the move
  EXPECT_GT(w_of(m), 0);
  // The stacked PC is the address of the TFM itself, so RTI starts it again and it carries on from
  // the current X, Y and W. The emulation-mode frame leaves out E and F, so the remaining count
  // simply stays in W.
  m.line(M6809_IRQ_LINE, CPU_LINE_ASSERT);  // taken in the middle of the move
  EXPECT_EQ(m.peek16(0x0F00 - 2), 0x1000);
  // The line is dropped before stepping on; otherwise RTI would unmask the interrupt and it would
  // be taken again.
  m.line(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  int total = 0;
  while (m.reg(M6809_PC) != 0x1004 && total < 10000) total += m.step();
  EXPECT_EQ(w_of(m), 0);
  for (int i = 0; i < 0x100; ++i) EXPECT_EQ(m.mem[0x5000 + i], i) << i;
}

TEST(Hd6309, NativeModeStacksEAndF) {
  Machine m(&hd6309_info);
  m.poke16(0xFFF8, 0x2000);
  m.load(0x2000, {0x3B});                    // RTI
  m.load(0x1000, {0x11, 0x3D, 0x01, 0x12});  // LDMD #1 ; NOP
  m.set(M6809_PC, 0x1000);
  m.set(M6809_S, 0x0F00);
  m.set(M6809_CC, I);
  m.set(M6809_A, 0xAA);
  m.set(M6809_B, 0xBB);
  m.set(HD6309_E, 0xEE);
  m.set(HD6309_F, 0xFF);
  m.set(M6809_DP, 0xDD);
  m.step();
  EXPECT_EQ(m.reg(HD6309_MD), 1);
  m.line(M6809_IRQ_LINE, CPU_LINE_ASSERT);
  m.set(M6809_CC, 0);
  // The interrupt is taken inside the line call, not inside a run, so its cost is read from the
  // core's own cycle counter: 100 less the 21 cycles of a native entry leaves 79.
  int32_t* left = cpu_get_info(&hd6309_info, CPU_INFO_CYCLE_COUNTER).icount;
  *left = 100;
  m.line(M6809_IRQ_LINE, CPU_LINE_ASSERT);
  EXPECT_EQ(*left, 100 - 21);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00 - 14);
  // The frame from its lowest address: CC, A, B, E, F, DP, then X, Y, U and PC as words, 6 + 8 =
  // 14 bytes. CC was zero before the entry, so the first byte shows that E is set before CC is
  // pushed.
  const uint8_t frame[] = {E, 0xAA, 0xBB, 0xEE, 0xFF, 0xDD};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.mem[0x0F00 - 14 + i], frame[i]) << i;
  EXPECT_EQ(m.peek16(0x0F00 - 2), 0x1003);
  m.line(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  // E and F are cleared so that only the RTI can bring back 0xEE and 0xFF.
  m.set(HD6309_E, 0);
  m.set(HD6309_F, 0);
  EXPECT_EQ(m.step(), 17);  // RTI of the native entire state
  EXPECT_EQ(m.reg(HD6309_E), 0xEE);
  EXPECT_EQ(m.reg(HD6309_F), 0xFF);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00);
  EXPECT_EQ(m.reg(M6809_PC), 0x1003);
}

// An ordinary FIRQ stacks just PC and CC, three bytes. With MD bit 1 set the frame is CC, A, B,
// DP, X, Y, U and PC, 12 bytes, and E is set in the stacked CC so that RTI pulls all of them.
TEST(Hd6309, FirqModeStacksTheEntireState) {
  Machine m(&hd6309_info);
  m.poke16(0xFFF6, 0x2100);
  m.load(0x1000, {0x11, 0x3D, 0x02});  // LDMD #2: FIRQ like IRQ
  m.set(M6809_PC, 0x1000);
  m.set(M6809_S, 0x0F00);
  m.step();
  m.set(M6809_CC, 0);
  m.line(M6809_FIRQ_LINE, CPU_LINE_ASSERT);
  EXPECT_EQ(m.reg(M6809_PC), 0x2100);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00 - 12);
  EXPECT_EQ(m.mem[0x0F00 - 12], E);
}

TEST(Hd6309, NativeModeCycles) {
  struct Timing {
    std::vector<uint8_t> code;
    int emulation, native;
  };
  const Timing cases[] = {
      {{0x12}, 2, 1},                  // NOP
      {{0x4C}, 2, 1},                  // INCA
      {{0x96, 0x40}, 4, 3},            // LDA direct
      {{0xB6, 0x40, 0x00}, 5, 4},      // LDA extended
      {{0x0C, 0x40}, 6, 5},            // INC direct
      {{0xDC, 0x40}, 5, 4},            // LDD direct
      {{0x3D}, 11, 10},                // MUL
      {{0x1F, 0x12}, 6, 4},            // TFR
      {{0x1E, 0x12}, 8, 5},            // EXG
      {{0x3A}, 3, 1},                  // ABX
      {{0x10, 0x9E, 0x40}, 6, 5},      // LDY direct
      {{0xA6, 0x89, 0x00, 0x10}, 8, 7},  // LDA n16,X
      // Indexed extras: the 16-bit accumulator offsets D,R and W,R cost 4
      // (2 native), indirection 3 more, [n16] 5 (4).
      {{0xA6, 0x8B}, 8, 6},              // LDA D,X
      {{0xA6, 0x8E}, 8, 6},              // LDA W,X
      {{0xA6, 0x9E}, 11, 9},             // LDA [W,X]
      {{0xA6, 0x87}, 5, 5},              // LDA E,X
      {{0xA6, 0x81}, 7, 6},              // LDA ,X++
      {{0xA6, 0x9F, 0x40, 0x00}, 9, 8},  // LDA [n16]
      {{0x6B, 0x01, 0x84}, 5, 5},        // TIM #,X: no write-back
      {{0x13}, 4, 3},                    // SYNC (then waits)
      {{0x3C, 0xFF}, 20, 22},            // CWAI: the entire state, E and F too when native
      {{0x16, 0x00, 0x00}, 5, 4},        // LBRA
      {{0x17, 0x00, 0x00}, 9, 7},        // LBSR
      {{0x10, 0x26, 0x00, 0x00}, 6, 6},  // LBNE taken
      {{0x10, 0x27, 0x00, 0x00}, 5, 5},  // LBEQ not taken
      {{0x11, 0x8D, 0x02}, 25, 25},      // DIVD #
      {{0x11, 0x8E, 0x00, 0x02}, 34, 34},  // DIVQ #
      {{0x11, 0x8F, 0x00, 0x02}, 28, 28},  // MULD #
      {{0x11, 0x9F, 0x40}, 30, 29},      // MULD direct
  };
  for (const Timing& k : cases) {
    // Each mode gets a fresh machine, and MD is written directly rather than through LDMD, so the
    // one step measures only the instruction under test.
    for (int native = 0; native < 2; ++native) {
      Machine m(&hd6309_info);
      m.set(HD6309_MD, native);
      m.load(0x1000, k.code.data(), k.code.size());
      m.set(M6809_PC, 0x1000);
      m.set(M6809_X, 0x2000);
      m.set(M6809_Y, 0x3000);
      m.set(M6809_S, 0x8000);
      m.set(HD6309_F, 2);  // W = 2: the W,X offset
      EXPECT_EQ(m.step(), native ? k.native : k.emulation) << std::hex << int(k.code[0]) << " native " << native;
    }
  }
  // TFM: 6 and 3 a byte in both modes.
  for (int native = 0; native < 2; ++native) {
    Machine m(&hd6309_info);
    m.set(HD6309_MD, native);
    m.load(0x1000, {0x11, 0x38, 0x12, 0x12});  // TFM X+,Y+; NOP
    m.set(M6809_PC, 0x1000);
    m.set(M6809_X, 0x2000);
    m.set(M6809_Y, 0x3000);
    m.set(HD6309_F, 5);
    // The budget equals the cost of the move, 6 + 5 * 3 = 21, so the run ends before the NOP and
    // PC stops at 0x1003.
    EXPECT_EQ(m.run(6 + 5 * 3), 6 + 5 * 3) << "native " << native;
    EXPECT_EQ(m.reg(M6809_PC), 0x1003) << "native " << native;
  }
}

TEST(Hd6309, IllegalOpcodeAndDivideByZeroTrap) {
  struct Trap {
    std::vector<uint8_t> code;
    uint8_t md_bit;
  };
  // Both causes share the vector at 0xFFF0; the MD bit tells them apart, 0x40 for an illegal
  // opcode and 0x80 for a division by zero.
  const Trap cases[] = {
      {{0x87}, 0x40},               // undefined: STA immediate
      {{0x10, 0x10}, 0x40},         // undefined on page 0x10
      {{0x11, 0x8D, 0x00}, 0x80},   // DIVD #0
      {{0x11, 0x8E, 0x00, 0x00}, 0x80},  // DIVQ #0
  };
  for (const Trap& k : cases) {
    Machine m(&hd6309_info);
    m.poke16(0xFFF0, 0x3000);
    // The first BITMD finds the cause bit and clears it as a side effect; the second one therefore
    // finds nothing and sets Z.
    m.load(0x3000, {0x11, 0x3C, 0xC0, 0x11, 0x3C, 0xC0});  // BITMD #$C0 twice
    m.load(0x1000, k.code.data(), k.code.size());
    m.set(M6809_PC, 0x1000);
    m.set(M6809_S, 0x0F00);
    m.set(M6809_CC, 0);
    m.step();
    EXPECT_EQ(m.reg(M6809_PC), 0x3000);
    EXPECT_EQ(m.reg(HD6309_MD), k.md_bit);
    // The trap stacks the entire emulation-mode state, 12 bytes, and then masks both IRQ and FIRQ.
    EXPECT_EQ(m.reg(M6809_S), 0x0F00 - 12);
    EXPECT_EQ(m.reg(M6809_CC) & (E | I | F), E | I | F);
    m.step();
    EXPECT_EQ(m.reg(M6809_CC) & Z, 0);  // the bit was set
    EXPECT_EQ(m.reg(HD6309_MD), 0);     // and BITMD cleared it
    m.step();
    EXPECT_EQ(m.reg(M6809_CC) & Z, Z);
  }
  // The 6809 takes the same undefined opcode without a trap.
  Machine m(&m6809_info);
  // Here PC only moves past the single opcode byte.
  m.load(0x1000, {0x87});
  m.set(M6809_PC, 0x1000);
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x1001);
}

TEST(Hd6309, RegistersOfTheHd6309) {
  Machine m(&hd6309_info);
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_HD6309), &hd6309_info);
  m.set(HD6309_V, 0xBEEF);
  EXPECT_EQ(m.reg(HD6309_V), 0xBEEF);
  char text[CPU_INFO_TEXT_SIZE];
  cpu_info_value v{};
  // The caller supplies the text buffer, and both queries below write into the same one, so each
  // string must be checked before the next query.
  v.text = text;
  hd6309_info(CPU_INFO_REGISTER_TEXT + HD6309_V, &v);
  EXPECT_STREQ(text, "V:BEEF");
  hd6309_info(CPU_INFO_NAME, &v);
  EXPECT_STREQ(text, "HD6309");
}

}  // namespace

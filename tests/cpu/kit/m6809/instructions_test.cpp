// Instruction results, condition codes and cycles of the 6809, checked against
// values worked out by hand from the programming manual.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/m6809/harness.h"

namespace {

using m6809_test::Machine;

// Runs single 6809 instructions and short programs on an emulated Machine and compares registers,
// condition codes, memory and the cycle count returned by step() with fixed expectations. The
// table tests share one Machine across their rows, so every register and operand byte that a row
// depends on is written again before its step. The later tests place a program in memory and step
// through it, so each step starts from the state the previous one left and the order of the checks
// matters. The flag constants are the CC bits, combined with OR for expected values.
enum : uint8_t { C = 0x01, V = 0x02, Z = 0x04, N = 0x08, I = 0x10, H = 0x20, F = 0x40, E = 0x80 };

// One instruction at 0x1000. Operand memory: 0x0040 (direct page 0) and
// 0x4000 (extended, and X points there) both hold m0 m1.
struct Case {
  const char* name;
  std::vector<uint8_t> code;
  uint8_t a, b, cc;
  uint8_t m0, m1;
  uint8_t out_a, out_b, out_cc;
  int cycles;
  // Wider than a byte so that -1 can't be confused with a real expectation such as 0x00 or 0xFF;
  // rows that leave out the last initializer get -1.
  int mem_out = -1;  // expected byte at 0x0040 / 0x4000 (whichever the instruction used), -1: unchecked
};

// Loads one row, executes exactly one step and checks the outcome. CC is compared whole, so a row
// must also list the flags its instruction leaves untouched. The PC check expects execution to
// fall through to the next instruction, so jumps and taken branches can't be rows here.
void run_case(const Case& k, Machine& m) {
  m.load(0x1000, k.code.data(), k.code.size());
  // Both operand addresses get the same bytes, which lets a row use any memory mode and also
  // undoes a store made by the previous row.
  m.mem[0x40] = m.mem[0x4000] = k.m0;
  m.mem[0x41] = m.mem[0x4001] = k.m1;
  m.set(M6809_PC, 0x1000);
  m.set(M6809_A, k.a);
  m.set(M6809_B, k.b);
  m.set(M6809_CC, k.cc);
  // With X at 0x4000, the ,X postbyte 0x84 reaches the same operand as extended address 0x4000.
  m.set(M6809_X, 0x4000);
  m.set(M6809_DP, 0);
  const int cycles = m.step();
  EXPECT_EQ(m.reg(M6809_A), k.out_a) << k.name;
  EXPECT_EQ(m.reg(M6809_B), k.out_b) << k.name;
  EXPECT_EQ(m.reg(M6809_CC), k.out_cc) << k.name;
  EXPECT_EQ(cycles, k.cycles) << k.name;
  EXPECT_EQ(m.reg(M6809_PC), 0x1000 + static_cast<int>(k.code.size())) << k.name;
  if (k.mem_out >= 0) {
    // Direct-page opcodes are 0x00-0x0F, 0x90-0x9F and 0xD0-0xDF: STA 0x97 is checked at 0x0040,
    // STB 0xF7 and NEG 0x60 at 0x4000. Only the first byte is examined, so a direct instruction
    // behind a 0x10 or 0x11 prefix would be looked up at 0x4000.
    const bool direct = k.code[0] < 0x10 || (k.code[0] >= 0x90 && k.code[0] < 0xA0) ||
                        (k.code[0] >= 0xD0 && k.code[0] < 0xE0);
    EXPECT_EQ(m.mem[direct ? 0x40 : 0x4000], k.mem_out) << k.name;
  }
}

TEST(M6809Instructions, EightBitArithmeticAndLogic) {
  // Initializers are positional: name, code, then A, B, CC in, m0, m1, then A, B, CC out, cycles
  // and the optional memory byte. In the first row 0x01 + 0x7F = 0x80 carries out of bit 3 (H) and
  // turns two positive operands negative (N, V). DAA on 0x9A adds 0x66, giving 0x100, hence A =
  // 0x00 with Z and C.
  const Case cases[] = {
      {"ADDA half carry and overflow", {0x8B, 0x7F}, 0x01, 0, 0, 0, 0, 0x80, 0, H | N | V, 2},
      {"ADDA carry to zero", {0x8B, 0x80}, 0x80, 0, 0, 0, 0, 0x00, 0, Z | V | C, 2},
      {"ADCA adds carry", {0x89, 0x0F}, 0x00, 0, C, 0, 0, 0x10, 0, H, 2},
      {"SUBA borrow", {0x80, 0x01}, 0x00, 0, 0, 0, 0, 0xFF, 0, N | C, 2},
      {"SUBA overflow", {0x80, 0x01}, 0x80, 0, 0, 0, 0, 0x7F, 0, V, 2},
      {"SBCA with borrow in", {0x82, 0x00}, 0x00, 0, C, 0, 0, 0xFF, 0, N | C, 2},
      {"CMPA equal keeps A", {0x81, 0x10}, 0x10, 0, 0, 0, 0, 0x10, 0, Z, 2},
      {"ANDA clears V keeps C", {0x84, 0x0F}, 0xF0, 0, V | C, 0, 0, 0x00, 0, Z | C, 2},
      {"BITA keeps A", {0x85, 0x80}, 0x7F, 0, 0, 0, 0, 0x7F, 0, Z, 2},
      {"EORB", {0xC8, 0xFF}, 0, 0x0F, 0, 0, 0, 0, 0xF0, N, 2},
      {"ORA direct", {0x9A, 0x40}, 0x02, 0, 0, 0x81, 0, 0x83, 0, N, 4},
      {"LDB extended zero", {0xF6, 0x40, 0x00}, 0, 0x55, V, 0x00, 0, 0, 0x00, Z, 5},
      {"LDA indexed ,X", {0xA6, 0x84}, 0, 0, 0, 0x90, 0, 0x90, 0, N, 4},
      {"STA direct", {0x97, 0x40}, 0x00, 0, N, 0x55, 0, 0x00, 0, Z, 4, 0x00},
      {"STB extended", {0xF7, 0x40, 0x00}, 0, 0x81, 0, 0, 0, 0, 0x81, N, 5, 0x81},
      {"NEGA of 0x80", {0x40}, 0x80, 0, 0, 0, 0, 0x80, 0, N | V | C, 2},
      {"NEGA of zero", {0x40}, 0x00, 0, C, 0, 0, 0x00, 0, Z, 2},
      {"COMB", {0x53}, 0, 0x00, 0, 0, 0, 0, 0xFF, N | C, 2},
      {"LSRA", {0x44}, 0x01, 0, N, 0, 0, 0x00, 0, Z | C, 2},
      {"RORA through carry", {0x46}, 0x01, 0, C, 0, 0, 0x80, 0, N | C, 2},
      {"ASRA keeps sign", {0x47}, 0x81, 0, 0, 0, 0, 0xC0, 0, N | C, 2},
      {"ASLA overflow", {0x48}, 0x40, 0, 0, 0, 0, 0x80, 0, N | V, 2},
      {"ROLB to zero", {0x59}, 0, 0x80, 0, 0, 0, 0, 0x00, Z | V | C, 2},
      {"DECA overflow", {0x4A}, 0x80, 0, 0, 0, 0, 0x7F, 0, V, 2},
      {"INCA overflow", {0x4C}, 0x7F, 0, 0, 0, 0, 0x80, 0, N | V, 2},
      {"TSTB keeps C", {0x5D}, 0, 0x00, V | C, 0, 0, 0, 0x00, Z | C, 2},
      {"CLRA", {0x4F}, 0x55, 0, N | V | C, 0, 0, 0x00, 0, Z, 2},
      {"DAA low digit", {0x19}, 0x41, 0, H, 0, 0, 0x47, 0, H, 2},
      {"DAA both digits carry", {0x19}, 0x9A, 0, 0, 0, 0, 0x00, 0, Z | C, 2},
      {"MUL", {0x3D}, 0x10, 0x10, 0, 0, 0, 0x01, 0x00, 0, 11},
      {"MUL carry is bit 7 of B", {0x3D}, 0x0F, 0x10, 0, 0, 0, 0x00, 0xF0, C, 11},
      {"MUL zero", {0x3D}, 0x00, 0x10, C, 0, 0, 0x00, 0x00, Z, 11},
      {"SEX", {0x1D}, 0x00, 0x80, 0, 0, 0, 0xFF, 0x80, N, 2},
      {"INC direct wraps", {0x0C, 0x40}, 0, 0, 0, 0xFF, 0, 0, 0, Z, 6, 0x00},
      {"ASL extended", {0x78, 0x40, 0x00}, 0, 0, 0, 0x81, 0, 0, 0, V | C, 7, 0x02},
      {"NEG indexed", {0x60, 0x84}, 0, 0, 0, 0x01, 0, 0, 0, N | C, 6, 0xFF},
      {"CLR direct", {0x0F, 0x40}, 0, 0, N | C, 0x12, 0, 0, 0, Z, 6, 0x00},
      {"TST extended", {0x7D, 0x40, 0x00}, 0, 0, V, 0x80, 0, 0, 0, N, 7},
      {"ORCC", {0x1A, 0x50}, 0, 0, 0, 0, 0, 0, 0, I | F, 3},
      {"ANDCC", {0x1C, 0xFE}, 0, 0, C | Z, 0, 0, 0, 0, Z, 3},
      {"NOP", {0x12}, 1, 2, N, 0, 0, 1, 2, N, 2},
  };
  Machine m(&m6809_info);
  for (const Case& k : cases) run_case(k, m);
}

// 16-bit operations: D, X, Y, U, S.
struct WordCase {
  const char* name;
  std::vector<uint8_t> code;
  // D is the pair A:B with A as the high byte. X is an input here, unlike in Case, because CMPX
  // and ABX work on it; rows that read memory through ,X need it at 0x4000.
  uint16_t d, x;
  uint8_t cc;
  // The memory word is big-endian: m0 is the high byte, so 0x12, 0x34 reads as 0x1234.
  uint8_t m0, m1;
  uint16_t out_d, out_x;
  uint8_t out_cc;
  int cycles;
};

TEST(M6809Instructions, SixteenBitOperations) {
  // CMPX indexed computes 0x4000 - 0x5000 = 0xF000, so N and C are set while X stays. LDX from
  // itself must form its address from the old X before overwriting it. ABX adds B unsigned, 0xFFFF
  // + 0x02 = 0x0001, and the N passed in has to survive because the instruction changes no flags.
  const WordCase cases[] = {
      {"ADDD overflow", {0xC3, 0x00, 0x01}, 0x7FFF, 0x4000, 0, 0, 0, 0x8000, 0x4000, N | V, 4},
      {"ADDD carry", {0xD3, 0x40}, 0xFFFF, 0x4000, 0, 0x00, 0x01, 0x0000, 0x4000, Z | C, 6},
      {"SUBD borrow", {0x83, 0x00, 0x01}, 0x0000, 0x4000, 0, 0, 0, 0xFFFF, 0x4000, N | C, 4},
      {"SUBD extended", {0xB3, 0x40, 0x00}, 0x1234, 0x4000, 0, 0x12, 0x34, 0x0000, 0x4000, Z, 7},
      {"CMPX equal", {0x8C, 0x40, 0x00}, 0, 0x4000, 0, 0, 0, 0, 0x4000, Z, 4},
      {"CMPX indexed", {0xAC, 0x84}, 0, 0x4000, 0, 0x50, 0x00, 0, 0x4000, N | C, 6},
      {"LDD extended", {0xFC, 0x40, 0x00}, 0, 0x4000, 0, 0x80, 0x01, 0x8001, 0x4000, N, 6},
      {"LDD immediate", {0xCC, 0x00, 0x00}, 0x1234, 0x4000, V, 0, 0, 0x0000, 0x4000, Z, 3},
      {"LDX direct", {0x9E, 0x40}, 0, 0x4000, 0, 0x12, 0x34, 0, 0x1234, 0, 5},
      {"LDX indexed from itself", {0xAE, 0x84}, 0, 0x4000, 0, 0x80, 0x00, 0, 0x8000, N, 5},
      {"CMPD", {0x10, 0x83, 0x20, 0x00}, 0x1000, 0x4000, 0, 0, 0, 0x1000, 0x4000, N | C, 5},
      {"CMPD extended", {0x10, 0xB3, 0x40, 0x00}, 0x1000, 0x4000, 0, 0x10, 0x00, 0x1000, 0x4000, Z, 8},
      {"ABX unsigned", {0x3A}, 0x0002, 0xFFFF, N, 0, 0, 0x0002, 0x0001, N, 3},
  };
  Machine m(&m6809_info);
  for (const WordCase& k : cases) {
    m.load(0x1000, k.code.data(), k.code.size());
    m.mem[0x40] = m.mem[0x4000] = k.m0;
    m.mem[0x41] = m.mem[0x4001] = k.m1;
    m.set(M6809_PC, 0x1000);
    m.set(M6809_A, k.d >> 8);
    m.set(M6809_B, k.d & 0xFF);
    m.set(M6809_X, k.x);
    m.set(M6809_CC, k.cc);
    m.set(M6809_DP, 0);
    const int cycles = m.step();
    EXPECT_EQ((m.reg(M6809_A) << 8) | m.reg(M6809_B), k.out_d) << k.name;
    EXPECT_EQ(m.reg(M6809_X), k.out_x) << k.name;
    EXPECT_EQ(m.reg(M6809_CC), k.out_cc) << k.name;
    EXPECT_EQ(cycles, k.cycles) << k.name;
  }
}

TEST(M6809Instructions, LoadsAndStoresOfTheOtherRegisters) {
  Machine m(&m6809_info);
  // The loads must run before the stores and compares that use their values. No DP is set here, so
  // STS <$10 landing at 0x0010 depends on DP being zero in a new Machine.
  m.load(0x1000, {
                     0x10, 0x8E, 0x12, 0x34,  // LDY #$1234      4
                     0xCE, 0x56, 0x78,        // LDU #$5678      3
                     0x10, 0xCE, 0x0F, 0x00,  // LDS #$0F00      4
                     0x10, 0xBF, 0x20, 0x00,  // STY $2000       7
                     0xFF, 0x20, 0x02,        // STU $2002       6
                     0x10, 0xDF, 0x10,        // STS <$10        6
                     0x11, 0x83, 0x56, 0x78,  // CMPU #$5678     5
                     0x11, 0x8C, 0x0F, 0x01,  // CMPS #$0F01     5
                 });
  m.set(M6809_PC, 0x1000);
  // One count per instruction, in program order; the loop executes the whole program before memory
  // and flags are examined.
  const int expected[] = {4, 3, 4, 7, 6, 6, 5, 5};
  for (int c : expected) EXPECT_EQ(m.step(), c);
  EXPECT_EQ(m.peek16(0x2000), 0x1234);
  EXPECT_EQ(m.peek16(0x2002), 0x5678);
  EXPECT_EQ(m.peek16(0x0010), 0x0F00);
  // Only the last compare is visible in CC: CMPS gives 0xFFFF with a borrow, so N and C are set,
  // and Z from the equal CMPU must be gone. The mask ignores the other bits.
  EXPECT_EQ(m.reg(M6809_CC) & (N | Z | C), N | C);  // 0x0F00 - 0x0F01
}

TEST(M6809Instructions, BranchConditions) {
  struct Branch {
    uint8_t op, cc;
    bool taken;
  };
  // Each even opcode and the odd one after it test opposite conditions. The signed tests compare N
  // with V: 0x2C is taken with both set (N equals V) but not with N alone, and 0x2E also needs Z
  // clear.
  const Branch cases[] = {
      {0x20, 0, true},      {0x21, 0xFF, false},  {0x22, 0, true},       {0x22, C, false},
      {0x22, Z, false},     {0x23, Z, true},      {0x23, 0, false},      {0x24, C, false},
      {0x25, C, true},      {0x26, Z, false},     {0x27, Z, true},       {0x28, V, false},
      {0x29, V, true},      {0x2A, N, false},     {0x2B, N, true},       {0x2C, N | V, true},
      {0x2C, N, false},     {0x2D, V, true},      {0x2D, 0, false},      {0x2E, 0, true},
      {0x2E, Z, false},     {0x2E, N, false},     {0x2F, N, true},       {0x2F, Z, true},
      {0x2F, N | V, false},
  };
  Machine m(&m6809_info);
  for (const Branch& k : cases) {
    // Short branch: 3 cycles either way, offset -2 loops on itself.
    m.load(0x1000, {k.op, 0xFE});
    m.set(M6809_PC, 0x1000);
    m.set(M6809_CC, k.cc);
    EXPECT_EQ(m.step(), 3);
    // The offset counts from the next instruction: 0x1002 - 2 = 0x1000. The int casts print the
    // bytes as numbers, since a uint8_t would be streamed as a character.
    EXPECT_EQ(m.reg(M6809_PC), k.taken ? 0x1000 : 0x1002) << std::hex << int(k.op) << " cc " << int(k.cc);
    // Long form: 5 cycles, 6 when taken.
    if (k.op != 0x20 && k.op != 0x21) {
      // The 0x10 prefix turns the same opcode into its long form with a 16-bit offset: 0x1004 +
      // 0x0100 = 0x1104. Opcode 0x20 is left out because the long unconditional branch has its own
      // opcode, 0x16.
      m.load(0x1000, {0x10, k.op, 0x01, 0x00});
      m.set(M6809_PC, 0x1000);
      m.set(M6809_CC, k.cc);
      EXPECT_EQ(m.step(), k.taken ? 6 : 5);
      EXPECT_EQ(m.reg(M6809_PC), k.taken ? 0x1104 : 0x1004) << "long " << std::hex << int(k.op);
    }
  }
}

TEST(M6809Instructions, SubroutinesAndJumps) {
  Machine m(&m6809_info);
  // Targets count from the end of each instruction: BSR 0x1002 + 0x10 = 0x1012, LBSR 0x1005 +
  // 0x100 = 0x1105, LBRA 0x100B + 0x10 = 0x101B.
  m.load(0x1000, {
                     0x8D, 0x10,              // BSR $1012        7
                     0x17, 0x01, 0x00,        // LBSR $1105       9
                     0xBD, 0x30, 0x00,        // JSR $3000        8
                     0x16, 0x00, 0x10,        // LBRA $101B       5
                 });
  m.load(0x1012, {0x39});  // RTS 5
  m.load(0x1105, {0x39});
  m.load(0x3000, {0x0E, 0x50});  // JMP <$50 (3) -> RTS
  m.mem[0x0050] = 0x39;
  m.set(M6809_PC, 0x1000);
  m.set(M6809_S, 0x0F00);
  m.set(M6809_DP, 0);
  EXPECT_EQ(m.step(), 7);
  EXPECT_EQ(m.reg(M6809_PC), 0x1012);
  EXPECT_EQ(m.reg(M6809_S), 0x0EFE);
  EXPECT_EQ(m.peek16(0x0EFE), 0x1002);  // return address, high byte at the lower address
  EXPECT_EQ(m.step(), 5);
  EXPECT_EQ(m.reg(M6809_PC), 0x1002);
  EXPECT_EQ(m.step(), 9);
  EXPECT_EQ(m.reg(M6809_PC), 0x1105);
  // This RTS returns to 0x1005; the JSR checks that follow would fail if it went elsewhere.
  m.step();
  EXPECT_EQ(m.step(), 8);
  EXPECT_EQ(m.reg(M6809_PC), 0x3000);
  EXPECT_EQ(m.step(), 3);
  EXPECT_EQ(m.reg(M6809_PC), 0x0050);
  // JMP pushed nothing, so the RTS at 0x0050 pulls the address stacked by JSR, 0x1008.
  m.step();
  EXPECT_EQ(m.reg(M6809_PC), 0x1008);
  EXPECT_EQ(m.step(), 5);
  EXPECT_EQ(m.reg(M6809_PC), 0x101B);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00);
}

TEST(M6809Instructions, TransferAndExchange) {
  Machine m(&m6809_info);
  // The postbyte holds the source in its high nibble and the destination in its low one: 0x8B is A
  // (8) to DP (B). Later steps use the results of earlier ones.
  m.load(0x1000, {
                     0x1F, 0x8B,  // TFR A,DP
                     0x1E, 0x12,  // EXG X,Y
                     0x1F, 0x91,  // TFR B,X: an 8-bit source reads 0xFF in the high byte
                     0x1E, 0x89,  // EXG A,B
                     0x1F, 0x0A,  // TFR D,CC: low byte
                 });
  m.set(M6809_PC, 0x1000);
  m.set(M6809_A, 0x12);
  m.set(M6809_B, 0x34);
  m.set(M6809_X, 0x1111);
  m.set(M6809_Y, 0x2222);
  EXPECT_EQ(m.step(), 6);
  EXPECT_EQ(m.reg(M6809_DP), 0x12);
  EXPECT_EQ(m.step(), 8);
  EXPECT_EQ(m.reg(M6809_X), 0x2222);
  EXPECT_EQ(m.reg(M6809_Y), 0x1111);
  m.step();
  EXPECT_EQ(m.reg(M6809_X), 0xFF34);
  m.step();
  EXPECT_EQ(m.reg(M6809_A), 0x34);
  EXPECT_EQ(m.reg(M6809_B), 0x12);
  m.step();
  // EXG A,B left D as 0x3412, so its low byte 0x12 arrives in CC.
  EXPECT_EQ(m.reg(M6809_CC), 0x12);
}

TEST(M6809Instructions, PushAndPullOrderAndCycles) {
  Machine m(&m6809_info);
  m.load(0x1000, {
                     0x34, 0xFF,  // PSHS all: 5 + 12
                     0x35, 0xFF,  // PULS all: 5 + 12 (pulls PC: continues at the pushed 0x1002)
                 });
  m.set(M6809_PC, 0x1000);
  m.set(M6809_S, 0x0F00);
  m.set(M6809_CC, 0x0F);
  m.set(M6809_A, 0x11);
  m.set(M6809_B, 0x22);
  m.set(M6809_DP, 0x33);
  m.set(M6809_X, 0x4455);
  m.set(M6809_Y, 0x6677);
  m.set(M6809_U, 0x8899);
  EXPECT_EQ(m.step(), 17);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00 - 12);
  // Listed from the lowest address: CC, A, B, DP, X, Y, U, PC, with the high byte of each word
  // first. PC goes on the stack first and so lies highest; its value is 0x1002, the address after
  // PSHS.
  const uint8_t frame[12] = {0x0F, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x10, 0x02};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.mem[0x0F00 - 12 + i], frame[i]) << i;
  // Wiped so that the values checked below can only come from the pull.
  m.set(M6809_A, 0);
  m.set(M6809_X, 0);
  m.set(M6809_U, 0);
  EXPECT_EQ(m.step(), 17);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00);
  EXPECT_EQ(m.reg(M6809_A), 0x11);
  EXPECT_EQ(m.reg(M6809_X), 0x4455);
  EXPECT_EQ(m.reg(M6809_U), 0x8899);
  EXPECT_EQ(m.reg(M6809_PC), 0x1002);

  // PSHU/PULU use U and stack S in the 0x40 bit.
  m.load(0x1002, {0x36, 0x46, 0x37, 0x40});  // PSHU S,B,A ; PULU S
  m.set(M6809_U, 0x2000);
  EXPECT_EQ(m.step(), 5 + 4);
  // Postbyte 0x46 selects S (0x40), B (0x04) and A (0x02), pushed in that order: S at 0x1FFE, B at
  // 0x1FFD, A at 0x1FFC.
  EXPECT_EQ(m.peek16(0x2000 - 2), 0x0F00);
  EXPECT_EQ(m.mem[0x2000 - 3], 0x22);
  EXPECT_EQ(m.mem[0x2000 - 4], 0x11);
  // Skips the stacked A and B, because PULU with 0x40 takes just the two bytes of S from where U
  // points.
  m.set(M6809_U, 0x2000 - 2);
  m.set(M6809_S, 0);
  EXPECT_EQ(m.step(), 5 + 2);
  EXPECT_EQ(m.reg(M6809_S), 0x0F00);
}

TEST(M6809Instructions, ProtocolFacts) {
  EXPECT_EQ(cpu_get_int(&m6809_info, CPU_INFO_CONTEXT_SIZE), static_cast<int64_t>(sizeof(m6809_context)));
  EXPECT_EQ(cpu_get_int(&m6809_info, CPU_INFO_ENDIANNESS), 1);
  EXPECT_EQ(cpu_get_int(&m6809_info, CPU_INFO_ADDR_WIDTH + CPU_SPACE_PROGRAM), 16);
  Machine m(&m6809_info);
  EXPECT_EQ(cpu_core_lookup(CPU_CORE_M6809), &m6809_info);
  char text[CPU_INFO_TEXT_SIZE];
  cpu_info_value v{};
  // The text queries below all write into this one buffer, so each result must be compared before
  // the next query.
  v.text = text;
  m.set(M6809_X, 0xBEEF);
  m6809_info(CPU_INFO_REGISTER_TEXT + M6809_X, &v);
  EXPECT_STREQ(text, "X:BEEF");
  m.set(M6809_CC, E | I | Z);
  m6809_info(CPU_INFO_FLAGS_TEXT, &v);
  EXPECT_STREQ(text, "E..I.Z..");
  m6809_info(CPU_INFO_NAME, &v);
  EXPECT_STREQ(text, "6809");
}

TEST(M6809Instructions, ResetLoadsTheVectorAndMasksInterrupts) {
  Machine m(&m6809_info);
  // The vector has to be in memory before reset() reads it. DP and CC are then given values that
  // differ from the expected ones, so the checks show that reset itself changed them.
  m.poke16(0xFFFE, 0xC123);
  m.set(M6809_DP, 0x55);
  m.set(M6809_CC, 0);
  m.reset();
  EXPECT_EQ(m.reg(M6809_PC), 0xC123);
  EXPECT_EQ(m.reg(M6809_DP), 0);
  EXPECT_EQ(m.reg(M6809_CC), I | F);
}

}  // namespace

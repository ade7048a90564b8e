// MCS-48 instructions by group: results, CY, AC, F0, F1, the register banks,
// the stack, jumps and calls with the memory bank, the page-bound jumps and
// table reads, and the machine cycles of each, worked out from Intel's
// MCS-48 user's manual.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/i8039/harness.h"

namespace {

using i8039_test::Machine;

enum : uint8_t { CY = 0x80, AC = 0x40, F0 = 0x20, BS = 0x10 };

// One instruction at 0x100 with A, PSW flags and R0-R2 given; R0 points at
// RAM 0x30, which holds `m`.
struct Case {
  const char* name;
  std::vector<uint8_t> code;
  uint8_t a, flags;
  uint8_t r2, m;
  uint8_t out_a, out_flags;
  int cycles;
};

void run_cases(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Case& k = cases[i];
    Machine m;
    for (size_t b = 0; b < k.code.size(); ++b) m.rom[0x100 + b] = k.code[b];
    m.set(I8039_PC, 0x100);
    m.set(I8039_A, k.a);
    m.set(I8039_PSW, k.flags);
    m.set(I8039_R0, 0x30);
    m.set(I8039_R0 + 2, k.r2);
    m.poke_ram(0x30, k.m);
    EXPECT_EQ(m.step(), k.cycles) << k.name;
    EXPECT_EQ(m.reg(I8039_A), k.out_a) << k.name;
    EXPECT_EQ(m.reg(I8039_PSW) & 0xF0, k.out_flags) << k.name;
    EXPECT_EQ(m.reg(I8039_PC), 0x100 + static_cast<int>(k.code.size())) << k.name;
  }
}

TEST(I8039Instructions, AdditionAndDecimalAdjust) {
  const Case cases[] = {
      {"ADD A,#: carry out of bit 3", {0x03, 0x01}, 0x0F, 0, 0, 0, 0x10, AC, 2},
      {"ADD A,#: carry out of bit 7", {0x03, 0x80}, 0x80, 0, 0, 0, 0x00, CY, 2},
      {"ADD A,#: both carries", {0x03, 0x88}, 0x88, 0, 0, 0, 0x10, CY | AC, 2},
      {"ADD clears old flags", {0x03, 0x01}, 0x01, CY | AC | F0, 0, 0, 0x02, F0, 2},
      {"ADDC A,#: carry in", {0x13, 0x00}, 0xFF, CY, 0, 0, 0x00, CY | AC, 2},
      {"ADDC A,#: no carry in", {0x13, 0x01}, 0x01, 0, 0, 0, 0x02, 0, 2},
      {"ADD A,R2", {0x6A}, 0x19, 0, 0x25, 0, 0x3E, 0, 1},
      {"ADDC A,R2", {0x7A}, 0x19, CY, 0x27, 0, 0x41, AC, 1},
      {"ADD A,@R0", {0x60}, 0x70, 0, 0, 0x90, 0x00, CY, 1},
      {"ADDC A,@R0", {0x70}, 0x70, CY, 0, 0x8F, 0x00, CY | AC, 1},
      {"DA A: low digit above 9", {0x57}, 0x3E, 0, 0, 0, 0x44, 0, 1},
      {"DA A: AC adds 6", {0x57}, 0x12, AC, 0, 0, 0x18, AC, 1},
      {"DA A: high digit above 9", {0x57}, 0xA0, 0, 0, 0, 0x00, CY, 1},
      {"DA A: 99 + 99 = 198", {0x57}, 0x32, CY | AC, 0, 0, 0x98, CY | AC, 1},
      {"DA A: both digits", {0x57}, 0x9A, 0, 0, 0, 0x00, CY, 1},
      {"DA A: nothing to adjust", {0x57}, 0x45, 0, 0, 0, 0x45, 0, 1},
      {"INC A leaves the flags", {0x17}, 0xFF, 0, 0, 0, 0x00, 0, 1},
      {"DEC A leaves the flags", {0x07}, 0x00, 0, 0, 0, 0xFF, 0, 1},
  };
  run_cases(cases, std::size(cases));
}

TEST(I8039Instructions, LogicRotatesAndFlags) {
  const Case cases[] = {
      {"RL A", {0xE7}, 0x81, CY, 0, 0, 0x03, CY, 1},
      {"RLC A: bit 7 to CY", {0xF7}, 0x81, 0, 0, 0, 0x02, CY, 1},
      {"RLC A: CY to bit 0", {0xF7}, 0x01, CY, 0, 0, 0x03, 0, 1},
      {"RR A", {0x77}, 0x01, 0, 0, 0, 0x80, 0, 1},
      {"RRC A: bit 0 to CY", {0x67}, 0x01, 0, 0, 0, 0x00, CY, 1},
      {"RRC A: CY to bit 7", {0x67}, 0x00, CY, 0, 0, 0x80, 0, 1},
      {"SWAP A", {0x47}, 0x3C, 0, 0, 0, 0xC3, 0, 1},
      {"CPL A", {0x37}, 0x5A, 0, 0, 0, 0xA5, 0, 1},
      {"CLR A", {0x27}, 0x5A, CY, 0, 0, 0x00, CY, 1},
      {"ANL A,#", {0x53, 0x0F}, 0x5A, 0, 0, 0, 0x0A, 0, 2},
      {"ORL A,R2", {0x4A}, 0x50, 0, 0x05, 0, 0x55, 0, 1},
      {"XRL A,@R0", {0xD0}, 0xFF, 0, 0, 0x0F, 0xF0, 0, 1},
      {"XRL A,#", {0xD3, 0xAA}, 0xFF, 0, 0, 0, 0x55, 0, 2},
      {"CPL C", {0xA7}, 0, CY, 0, 0, 0, 0, 1},
      {"CLR C", {0x97}, 0, CY | AC, 0, 0, 0, AC, 1},
      {"CPL F0", {0x95}, 0, 0, 0, 0, 0, F0, 1},
      {"CLR F0", {0x85}, 0, F0 | CY, 0, 0, 0, CY, 1},
      {"MOV A,PSW shows bit 3 set", {0xC7}, 0, CY | 0x02, 0, 0, CY | 0x0A, CY, 1},
      {"MOV PSW,A", {0xD7}, 0x61, 0, 0, 0, 0x61, AC | F0, 1},
      {"MOV A,#", {0x23, 0x9C}, 0, 0, 0, 0, 0x9C, 0, 2},
      {"MOV A,@R0", {0xF0}, 0, 0, 0, 0x77, 0x77, 0, 1},
  };
  run_cases(cases, std::size(cases));
}

TEST(I8039Instructions, ExchangesAndIndirectAddressing) {
  Machine m;
  m.load(0x000, {0x20, 0x30, 0x2D, 0x11, 0xA1, 0xB1, 0x66});  // XCH A,@R0 ; XCHD A,@R0 ; XCH A,R5 ; INC @R1 ; MOV @R1,A ; MOV @R1,#66h
  m.set(I8039_R0, 0xB0);  // @Ri uses seven bits: RAM 0x30
  m.set(I8039_R0 + 1, 0x41);
  m.poke_ram(0x30, 0x5A);
  m.set(I8039_A, 0xC3);
  m.set(I8039_R0 + 5, 0x99);
  m.poke_ram(0x41, 0xFF);

  m.step();
  EXPECT_EQ(m.reg(I8039_A), 0x5A);
  EXPECT_EQ(m.ram(0x30), 0xC3);
  m.step();  // low nibbles swap: A 5A <-> C3
  EXPECT_EQ(m.reg(I8039_A), 0x53);
  EXPECT_EQ(m.ram(0x30), 0xCA);
  m.step();
  EXPECT_EQ(m.reg(I8039_A), 0x99);
  EXPECT_EQ(m.reg(I8039_R0 + 5), 0x53);
  m.step();
  EXPECT_EQ(m.ram(0x41), 0x00);
  m.step();
  EXPECT_EQ(m.ram(0x41), 0x99);
  EXPECT_EQ(m.step(), 2);
  EXPECT_EQ(m.ram(0x41), 0x66);
}

TEST(I8039Instructions, RegisterBanks) {
  Machine m;
  m.load(0x000, {0xB8, 0x11,    // MOV R0,#11h   (RAM 0)
                 0xD5,          // SEL RB1
                 0xB8, 0x22,    // MOV R0,#22h   (RAM 24)
                 0xBF, 0x2F,    // MOV R7,#2Fh   (RAM 31)
                 0xC7,          // MOV A,PSW
                 0xC5,          // SEL RB0
                 0xF8});        // MOV A,R0
  for (int i = 0; i < 4; ++i) m.step();
  EXPECT_EQ(m.ram(0), 0x11);
  EXPECT_EQ(m.ram(24), 0x22);
  EXPECT_EQ(m.ram(31), 0x2F);
  EXPECT_EQ(m.reg(I8039_R0), 0x22);  // the panel reads the selected bank
  m.step();
  EXPECT_EQ(m.reg(I8039_A), BS | 0x08);
  m.step();
  m.step();
  EXPECT_EQ(m.reg(I8039_A), 0x11);
}

TEST(I8039Instructions, CallPushesPcAndPswAndReturnsRestoreThem) {
  Machine m;
  m.load(0x100, {0x54, 0x80});  // CALL 280h
  m.load(0x280, {0x97, 0x85, 0x83});  // CLR C ; CLR F0 ; RET
  m.load(0x102, {0x54, 0x90});  // CALL 290h
  m.load(0x290, {0x97, 0x85, 0x93});  // CLR C ; CLR F0 ; RETR
  m.set(I8039_PC, 0x100);
  m.set(I8039_PSW, CY | F0);

  EXPECT_EQ(m.step(), 2);
  EXPECT_EQ(m.reg(I8039_PC), 0x280);
  EXPECT_EQ(m.reg(I8039_SP), 1);
  EXPECT_EQ(m.ram(8), 0x02);             // PC bits 0-7
  EXPECT_EQ(m.ram(9), CY | F0 | 0x01);   // PSW bits 4-7 over PC bits 8-11
  m.step();
  m.step();
  EXPECT_EQ(m.step(), 2);                // RET
  EXPECT_EQ(m.reg(I8039_PC), 0x102);
  EXPECT_EQ(m.reg(I8039_SP), 0);
  EXPECT_EQ(m.reg(I8039_PSW) & 0xF0, 0);  // RET leaves the PSW

  m.set(I8039_PSW, CY | F0);
  m.step();
  m.step();
  m.step();
  EXPECT_EQ(m.step(), 2);                 // RETR
  EXPECT_EQ(m.reg(I8039_PC), 0x104);
  EXPECT_EQ(m.reg(I8039_PSW) & 0xF0, CY | F0);
}

TEST(I8039Instructions, StackHasEightLevelsAndWraps) {
  Machine m;
  m.load(0x000, {0x14, 0x00});  // CALL 000h, over and over
  for (int i = 0; i < 8; ++i) m.step();
  EXPECT_EQ(m.reg(I8039_SP), 0);  // eight levels, back to the first
  EXPECT_EQ(m.ram(22), 0x02);     // level 7 at RAM 22-23
  m.step();
  EXPECT_EQ(m.reg(I8039_SP), 1);  // the ninth call overwrote level 0
  EXPECT_EQ(m.ram(8), 0x02);
}

TEST(I8039Instructions, JumpsCallsAndTheMemoryBank) {
  Machine m;
  m.load(0x000, {0xF5, 0xA4, 0x56});  // SEL MB1 ; JMP 556h
  m.step();
  EXPECT_EQ(m.reg(I8039_PC), 0x001);  // SEL MB acts on the next JMP or CALL
  m.step();
  EXPECT_EQ(m.reg(I8039_PC), 0xD56);

  m.load(0xD56, {0xE5, 0x14, 0x20});  // SEL MB0 ; CALL 020h
  m.load(0x020, {0x83});              // RET
  m.step();
  m.step();
  EXPECT_EQ(m.reg(I8039_PC), 0x020);
  m.step();
  EXPECT_EQ(m.reg(I8039_PC), 0xD59);  // RET restores bit 11

  // The low 11 bits count and wrap; bit 11 only changes by JMP, CALL and returns.
  m.set(I8039_PC, 0x7FF);
  m.step();  // NOP
  EXPECT_EQ(m.reg(I8039_PC), 0x000);
  m.set(I8039_PC, 0xFFF);
  m.step();
  EXPECT_EQ(m.reg(I8039_PC), 0x800);
}

TEST(I8039Instructions, InterruptRoutinesJumpInBankZero) {
  Machine m;
  m.load(0x000, {0xF5, 0x05, 0x00});  // SEL MB1 ; EN I ; NOP
  m.load(0x003, {0x04, 0x40});        // JMP 040h
  m.load(0x040, {0x93});              // RETR
  m.step();
  m.step();
  m.line(CPU_LINE_ASSERT);
  m.step();  // the interrupt and its JMP
  EXPECT_EQ(m.reg(I8039_PC), 0x040);
  m.line(CPU_LINE_CLEAR);
  m.step();
  EXPECT_EQ(m.reg(I8039_PC), 0x002);
}

TEST(I8039Instructions, PageBoundJumpsAndTableReads) {
  const struct {
    const char* name;
    uint16_t at;
    std::vector<uint8_t> code;
    uint8_t a;
    uint16_t out_pc;
    int out_a;  // -1: unchecked
    int cycles;
  } cases[] = {
      {"JMPP @A", 0x150, {0xB3}, 0x80, 0x122, -1, 2},               // table byte at 0x180 = 0x22
      {"JMPP at the page's end reads the next page", 0x1FF, {0xB3}, 0x80, 0x233, -1, 2},
      {"MOVP A,@A", 0x150, {0xA3}, 0x80, 0x151, 0x22, 2},
      {"MOVP at the page's end reads the next page", 0x1FF, {0xA3}, 0x80, 0x200, 0x33, 2},
      {"MOVP3 A,@A reads page 3", 0x150, {0xE3}, 0x10, 0x151, 0x44, 2},
      {"JZ within the page", 0x150, {0xC6, 0x20}, 0x00, 0x120, -1, 2},
      {"JZ whose address byte ends the page", 0x1FE, {0xC6, 0x20}, 0x00, 0x120, -1, 2},
      {"JZ whose address byte starts the next page", 0x1FF, {0xC6, 0x20}, 0x00, 0x220, -1, 2},
      {"JNZ not taken", 0x150, {0x96, 0x20}, 0x00, 0x152, -1, 2},
      {"JB5 taken", 0x150, {0xB2, 0x20}, 0x20, 0x120, -1, 2},
      {"JB4 not taken", 0x150, {0x92, 0x20}, 0x20, 0x152, -1, 2},
      {"JB0", 0x150, {0x12, 0x20}, 0x01, 0x120, -1, 2},
      {"JB7", 0x150, {0xF2, 0x20}, 0x80, 0x120, -1, 2},
  };
  for (const auto& k : cases) {
    Machine m;
    m.rom[0x180] = 0x22;
    m.rom[0x280] = 0x33;
    m.rom[0x200] = 0x33;
    m.rom[0x310] = 0x44;
    for (size_t b = 0; b < k.code.size(); ++b) m.rom[(k.at + b) & 0xFFF] = k.code[b];
    m.set(I8039_PC, k.at);
    m.set(I8039_A, k.a);
    EXPECT_EQ(m.step(), k.cycles) << k.name;
    EXPECT_EQ(m.reg(I8039_PC), k.out_pc) << k.name;
    if (k.out_a >= 0) {
      EXPECT_EQ(m.reg(I8039_A), k.out_a) << k.name;
    }
  }
}

TEST(I8039Instructions, ConditionalJumpsOnFlags) {
  // Each jump at 0x150 to 0x120 when its condition holds.
  const struct {
    const char* name;
    uint8_t op;
    uint8_t flags;
    uint8_t f1;
    bool taken;
  } cases[] = {
      {"JC", 0xF6, CY, 0, true},      {"JC", 0xF6, 0, 0, false},   {"JNC", 0xE6, 0, 0, true},
      {"JNC", 0xE6, CY, 0, false},    {"JF0", 0xB6, F0, 0, true},  {"JF0", 0xB6, 0, 0, false},
      {"JF1", 0x76, 0, 1, true},      {"JF1", 0x76, 0, 0, false},
  };
  for (const auto& k : cases) {
    Machine m;
    m.load(0x14F, {k.f1 ? uint8_t{0xB5} : uint8_t{0x00}, k.op, 0x20});  // CPL F1 or NOP, then the jump
    m.set(I8039_PC, 0x14F);
    m.set(I8039_PSW, k.flags);
    m.step();
    EXPECT_EQ(m.step(), 2) << k.name;
    EXPECT_EQ(m.reg(I8039_PC), k.taken ? 0x120 : 0x152) << k.name << " " << int(k.flags) << int(k.f1);
  }
}

TEST(I8039Instructions, DjnzCountsDown) {
  Machine m;
  m.load(0x100, {0xEB, 0x00});  // DJNZ R3,100h
  m.set(I8039_PC, 0x100);
  m.set(I8039_R0 + 3, 3);
  int cycles = 0;
  while (m.reg(I8039_PC) != 0x102) cycles += m.step();
  EXPECT_EQ(cycles, 6);  // three DJNZ of two cycles
  EXPECT_EQ(m.reg(I8039_R0 + 3), 0);
  m.set(I8039_PC, 0x100);  // from 0 it wraps to 255 and jumps
  m.step();
  EXPECT_EQ(m.reg(I8039_R0 + 3), 0xFF);
  EXPECT_EQ(m.reg(I8039_PC), 0x100);
}

TEST(I8039Instructions, UndefinedOpcodesAreOneCycleNoOps) {
  for (uint8_t op : {0x01, 0x06, 0x0B, 0x22, 0x33, 0x38, 0x3B, 0x63, 0x66, 0x73, 0x82, 0x87, 0x8B, 0x9B, 0xA2,
                     0xA6, 0xB7, 0xC0, 0xC1, 0xC2, 0xC3, 0xD6, 0xE0, 0xE1, 0xE2, 0xF3}) {
    Machine m;
    m.rom[0x100] = op;
    m.set(I8039_PC, 0x100);
    m.set(I8039_A, 0x5A);
    EXPECT_EQ(m.step(), 1) << int(op);
    EXPECT_EQ(m.reg(I8039_PC), 0x101) << int(op);
    EXPECT_EQ(m.reg(I8039_A), 0x5A) << int(op);
    EXPECT_TRUE(m.io.log.empty()) << int(op);
  }
}

}  // namespace

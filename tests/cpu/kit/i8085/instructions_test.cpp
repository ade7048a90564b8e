// 8085 instructions against results worked out from Intel's 8085 manual:
// the accumulator operations with their flags, the 16-bit and rotate
// instructions, and the T-states of each group.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/kit/i8085/harness.h"

namespace {

using i8085_test::Machine;

// Executes single instructions and short sequences on a Machine and compares registers, flags and
// T-states with worked-out values. The two table-driven tests build a new Machine for every case,
// so RAM is zero apart from what the case writes, then preset registers and take one step. The
// other two follow values through memory and the stack, where a later instruction exposes what an
// earlier one stored. ONE is bit 1 of the flag byte, which reads as 1 even when the preset value
// has it clear.
constexpr uint8_t S = 0x80, Z = 0x40, AC = 0x10, P = 0x04, ONE = 0x02, CY = 0x01;

// In af the accumulator is the high byte and the flags the low one. For the first case 3A + C6 =
// 100h: A becomes 00 and CY is set, and the low digits A + 6 = 10h set AC.
TEST(I8085Instructions, AccumulatorResultsAndFlags) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t af, bc, de, hl;  // before
    // A is compared even where the instruction does not write it, so CMP and INR B must leave it
    // alone.
    uint8_t a, f;             // after
  } cases[] = {
      {"ADD B to zero with both carries", {0x80}, 0x3A00, 0xC600, 0, 0, 0x00, Z | AC | P | CY | ONE},
      {"ADC C: 7F + 0 + CY", {0x89}, 0x7F01, 0x0000, 0, 0, 0x80, S | AC | ONE},
      {"ADI 42h", {0xC6, 0x42}, 0x1000, 0, 0, 0, 0x52, ONE},
      {"SUB A: zero, no borrow, AC set", {0x97}, 0x3E00, 0, 0, 0, 0x00, Z | AC | P | ONE},
      {"SBB L: 04 - 02 - CY", {0x9D}, 0x0401, 0, 0, 0x0002, 0x01, AC | ONE},
      {"SUI with a borrow", {0xD6, 0x05}, 0x0200, 0, 0, 0, 0xFD, S | CY | ONE},
      {"ANA C: AC from bit 3 of an operand", {0xA1}, 0xFC01, 0x000F, 0, 0, 0x0C, AC | P | ONE},
      {"ANA A of zero leaves AC clear", {0xA7}, 0x0011, 0, 0, 0, 0x00, Z | P | ONE},
      {"ANI 0 clears CY", {0xE6, 0x00}, 0xFF01, 0, 0, 0, 0x00, Z | AC | P | ONE},
      {"ANI 30h", {0xE6, 0x30}, 0x7100, 0, 0, 0, 0x30, P | ONE},
      {"XRA A", {0xAF}, 0x5A11, 0, 0, 0, 0x00, Z | P | ONE},
      {"ORA C clears AC and CY", {0xB1}, 0x3311, 0x000F, 0, 0, 0x3F, P | ONE},
      {"CMP E: A above E", {0xBB}, 0x0A00, 0, 0x0005, 0, 0x0A, AC | P | ONE},
      {"CMP E: A below E", {0xBB}, 0x0200, 0, 0x0005, 0, 0x02, S | CY | ONE},
      {"CPI equal", {0xFE, 0x77}, 0x7700, 0, 0, 0, 0x77, Z | AC | P | ONE},
      {"INR B keeps CY", {0x04}, 0x0001, 0xFF00, 0, 0, 0x00, Z | AC | P | CY | ONE},
      {"DCR B to FF", {0x05}, 0x0000, 0x0000, 0, 0, 0x00, S | P | ONE},
      {"DAA after 9B", {0x27}, 0x9B00, 0, 0, 0, 0x01, AC | CY | ONE},
      {"DAA keeps CY", {0x27}, 0x2201, 0, 0, 0, 0x82, S | P | CY | ONE},
      {"RLC", {0x07}, 0xF200, 0, 0, 0, 0xE5, CY | ONE},
      {"RRC", {0x0F}, 0xF2D5, 0, 0, 0, 0x79, S | Z | AC | P | ONE},
      {"RAL", {0x17}, 0xB500, 0, 0, 0, 0x6A, CY | ONE},
      {"RAR", {0x1F}, 0x6A01, 0, 0, 0, 0xB5, ONE},
      {"CMA", {0x2F}, 0x5100, 0, 0, 0, 0xAE, ONE},
      {"STC", {0x37}, 0x0000, 0, 0, 0, 0x00, CY | ONE},
      {"CMC", {0x3F}, 0x0001, 0, 0, 0, 0x00, ONE},
      {"ADD M", {0x86}, 0x0100, 0, 0, 0x4000, 0x81, S | P | ONE},
      {"MOV A,M", {0x7E}, 0x0000, 0, 0, 0x4000, 0x80, ONE},
  };
  for (const auto& c : cases) {
    Machine m;
    // Operand for the cases that point HL here: ADD M gives 01 + 80 = 81.
    m.ram[0x4000] = 0x80;
    for (size_t i = 0; i < c.code.size(); ++i) m.ram[i] = c.code[i];
    m.set(I8085_AF, c.af);
    m.set(I8085_BC, c.bc);
    m.set(I8085_DE, c.de);
    m.set(I8085_HL, c.hl);
    m.step();
    EXPECT_EQ(m.reg(I8085_A), c.a) << c.name;
    // The whole flag byte is compared, so flags an instruction must keep are covered too: RRC
    // starts with D5 (S, Z, AC, P, CY) and loses only CY, because bit 0 of F2 is 0. DAA on 9B adds
    // 66h, giving 101h: A is 01 with CY set.
    EXPECT_EQ(m.flags(), c.f) << c.name;
  }
}

TEST(I8085Instructions, PairsMemoryAndStack) {
  Machine m;
  m.load(0x0000, {
                     0x01, 0x9F, 0x33,  // LXI B,339Fh
                     0x21, 0x7B, 0xA1,  // LXI H,A17Bh
                     0x09,              // DAD B: D51A, no carry
                     0x22, 0x00, 0x50,  // SHLD 5000h
                     0x2A, 0x00, 0x50,  // LHLD 5000h
                     0x11, 0x34, 0x12,  // LXI D,1234h
                     0xEB,              // XCHG
                     0xE5,              // PUSH H (1234h)
                     0x21, 0x00, 0x00,  // LXI H,0
                     0xE3,              // XTHL: HL = 1234h, stack = 0000
                     0xC1,              // POP B
                     0x3E, 0x99,        // MVI A,99h
                     0x32, 0x02, 0x50,  // STA 5002h
                     0x1B,              // DCX D
                     0x1A,              // LDAX D (5000h)
                     0x29,              // DAD H: 2468h, no carry
                 });
  // One step for each of the 16 instructions listed, not for each byte; a change to the listing
  // needs a new count.
  for (int i = 0; i < 16; ++i) m.step();
  EXPECT_EQ(m.word(0x5000), 0xD51A);
  EXPECT_EQ(m.ram[0x5002], 0x99);
  // XTHL left the zero from HL on the stack, and POP B took it.
  EXPECT_EQ(m.reg(I8085_BC), 0x0000);
  // XCHG moved the sum D51A into DE, and DCX took one off.
  EXPECT_EQ(m.reg(I8085_DE), 0xD519);
  EXPECT_EQ(m.reg(I8085_A), 0x00);  // D519 holds nothing
  EXPECT_EQ(m.reg(I8085_HL), 0x2468);
  EXPECT_EQ(m.flags() & CY, 0);
  // One PUSH and one POP, with XTHL leaving SP alone, bring it back to the harness's starting
  // value.
  EXPECT_EQ(m.reg(I8085_SP), 0xF000);
}

// Shows the fixed flag bits in both directions. Flags 00 are pushed as 02, since bit 1 is 1; FF
// popped into the flags reads back as D7, since bits 3 and 5 are 0.
TEST(I8085Instructions, PushPswStoresTheFixedBits) {
  Machine m;
  m.load(0x0000, {0xF5, 0xC1, 0x01, 0xFF, 0xFF, 0xC5, 0xF1});  // PUSH PSW ; POP B ; LXI B,FFFF ; PUSH B ; POP PSW
  m.set(I8085_AF, 0x1200);
  m.step();
  m.step();
  EXPECT_EQ(m.reg(I8085_BC), 0x1202);
  for (int i = 0; i < 3; ++i) m.step();
  EXPECT_EQ(m.reg(I8085_AF), 0xFFD7);
}

TEST(I8085Instructions, TStatesPerGroup) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    // Z set here makes JZ, CZ and RZ take their branch; 0 makes them fall through, which costs
    // less: a JZ not taken is 7 rather than 10 because its second address byte is not read.
    uint8_t flags;
    int t_states;
  } cases[] = {
      {"MOV r,r", {0x41}, 0, 4},      {"MOV r,M", {0x46}, 0, 7},      {"MOV M,r", {0x70}, 0, 7},
      {"MVI r", {0x06, 0}, 0, 7},     {"MVI M", {0x36, 0}, 0, 10},    {"LXI", {0x01, 0, 0}, 0, 10},
      {"LDA", {0x3A, 0, 0}, 0, 13},   {"STA", {0x32, 0, 0}, 0, 13},   {"LHLD", {0x2A, 0, 0}, 0, 16},
      {"SHLD", {0x22, 0, 0}, 0, 16},  {"LDAX", {0x0A}, 0, 7},         {"XCHG", {0xEB}, 0, 4},
      {"ADD r", {0x80}, 0, 4},        {"ADD M", {0x86}, 0, 7},        {"ADI", {0xC6, 0}, 0, 7},
      {"INR r", {0x04}, 0, 4},        {"INR M", {0x34}, 0, 10},       {"INX", {0x03}, 0, 6},
      {"DCX", {0x0B}, 0, 6},          {"DAD", {0x09}, 0, 10},         {"DAA", {0x27}, 0, 4},
      {"RLC", {0x07}, 0, 4},          {"PUSH", {0xC5}, 0, 12},        {"POP", {0xC1}, 0, 10},
      {"XTHL", {0xE3}, 0, 16},        {"SPHL", {0xF9}, 0, 6},         {"PCHL", {0xE9}, 0, 6},
      {"JMP", {0xC3, 0, 0}, 0, 10},   {"JZ taken", {0xCA, 0, 0}, Z, 10},  {"JZ not taken", {0xCA, 0, 0}, 0, 7},
      {"CALL", {0xCD, 0, 0}, 0, 18},  {"CZ taken", {0xCC, 0, 0}, Z, 18},  {"CZ not taken", {0xCC, 0, 0}, 0, 9},
      {"RET", {0xC9}, 0, 10},         {"RZ taken", {0xC8}, Z, 12},    {"RZ not taken", {0xC8}, 0, 6},
      {"RST", {0xFF}, 0, 12},         {"IN", {0xDB, 0}, 0, 10},       {"OUT", {0xD3, 0}, 0, 10},
      {"EI", {0xFB}, 0, 4},           {"DI", {0xF3}, 0, 4},           {"HLT", {0x76}, 0, 5},
      {"RIM", {0x20}, 0, 4},          {"SIM", {0x30}, 0, 4},          {"NOP", {0x00}, 0, 4},
  };
  for (const auto& c : cases) {
    Machine m;
    for (size_t i = 0; i < c.code.size(); ++i) m.ram[0x100 + i] = c.code[i];
    m.set(I8085_PC, 0x100);
    m.set(I8085_AF, c.flags);
    // The step's return value is the T-states spent, so a single step measures one instruction.
    EXPECT_EQ(m.step(), c.t_states) << c.name;
  }
}

}  // namespace

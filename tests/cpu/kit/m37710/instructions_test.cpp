// Instruction groups per width against results worked out by hand from the
// 7700 Family Software Manual: each case runs to an STP and compares
// registers, the flags it names, memory and (where given) the cycles.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/cpu/kit/m37710/harness.h"
#include "tests/cpu/kit/register_cases.h"

namespace {

using m37710_test::CODE;
using m37710_test::Machine;

// PS bits as the cases below name them. The width bits have no constant here: the cases set m
// (0x20) and x (0x10) through raw SEP operands, so E2 28 means 8-bit A plus decimal mode, while E2
// 08 is decimal with A still 16 bits wide.
constexpr uint16_t C = 0x01, Z = 0x02, D = 0x08, V = 0x40, N = 0x80;
constexpr uint16_t NVZC = N | V | Z | C;

using Case = kit_test::RegisterCase;

// Each case gets its own Machine, whose constructor clears the RAM and resets the core, so
// registers and memory a case leaves out start from a known state. Reset leaves PS at 0x0004,
// which means 16-bit A and index; a case that wants 8-bit widths must start with its own SEP.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m;
    std::vector<uint8_t> code = k.code;
    // run_to_stop looks at the byte under PC before each step, so this STP is found but not
    // executed and adds nothing to the cycles. A 0xDB inside an operand does not stop the run,
    // because PC never rests there between steps.
    code.push_back(0xDB);
    m.load(CODE, code);
    kit_test::set_up_case(m, k);
    const int cycles = m.run_to_stop();
    // The size already counts the added STP, hence the - 1: a three-byte LDA #imm16 must stop at
    // 0x8003. A run that strays, meets another STP or uses up the step limit fails here.
    EXPECT_EQ(m.reg(M37710_PC), static_cast<int64_t>(CODE + code.size() - 1)) << "stopped early";
    kit_test::expect_case(m, k, M37710_PS);
    // A negative count marks a case that states no cycles.
    if (k.cycles >= 0) {
      EXPECT_EQ(cycles, k.cycles);
    }
  }
}

TEST(M37710Instructions, LoadsAndArithmeticPerWidth) {
  // Columns: name, code, registers before, registers after, mask of the flags to compare, their
  // expected values, memory before, memory after. Only masked flags count. In "ADC 16 overflows",
  // 0x0001 + 0x7FFF = 0x8000 sets N and V and must leave Z and C clear. SBC needs C set first to
  // subtract without a borrow, hence the 0x38 (SEC) before each one. In "B accumulator after 42h"
  // the prefix covers one instruction, so it is repeated before the INC.
  run_cases({
      {"LDA #imm16", {0xA9, 0x34, 0x12}, {}, {{M37710_A, 0x1234}}, N | Z, 0},
      {"LDA #imm8 keeps the high byte", {0xE2, 0x20, 0xA9, 0x80}, {{M37710_A, 0x1200}}, {{M37710_A, 0x1280}}, N | Z, N},
      {"ADC 16 overflows", {0x18, 0x69, 0xFF, 0x7F}, {{M37710_A, 0x0001}}, {{M37710_A, 0x8000}}, NVZC, N | V},
      {"ADC 8 carries to zero", {0xE2, 0x20, 0x18, 0x69, 0x01}, {{M37710_A, 0x00FF}}, {{M37710_A, 0x0000}}, NVZC,
       Z | C},
      {"SBC 16 overflows", {0x38, 0xE9, 0x01, 0x00}, {{M37710_A, 0x8000}}, {{M37710_A, 0x7FFF}}, NVZC, V | C},
      {"SBC 8 borrows", {0xE2, 0x20, 0x38, 0xE9, 0x02}, {{M37710_A, 0x0001}}, {{M37710_A, 0x00FF}}, NVZC, N},
      {"CMP 16", {0xC9, 0x00, 0x80}, {{M37710_A, 0x7FFF}}, {{M37710_A, 0x7FFF}}, N | Z | C, N},
      {"AND ORA EOR 8", {0xE2, 0x20, 0x29, 0xF0, 0x09, 0x01, 0x49, 0xFF}, {{M37710_A, 0x00AB}}, {{M37710_A, 0x005E}},
       N | Z, 0},
      {"decimal ADC 8", {0xE2, 0x28, 0x18, 0x69, 0x27}, {{M37710_A, 0x0015}}, {{M37710_A, 0x0042}}, C | D, D},
      {"decimal ADC 16 carries out", {0xE2, 0x08, 0x18, 0x69, 0x01, 0x00}, {{M37710_A, 0x9999}}, {{M37710_A, 0}},
       C | Z, C | Z},
      {"decimal SBC 8", {0xE2, 0x28, 0x38, 0xE9, 0x01}, {{M37710_A, 0x0010}}, {{M37710_A, 0x0009}}, C, C},
      {"decimal SBC 16 borrows", {0xE2, 0x08, 0x38, 0xE9, 0x01, 0x00}, {{M37710_A, 0}}, {{M37710_A, 0x9999}}, C | N, N},
      {"B accumulator after 42h", {0x42, 0xA9, 0x34, 0x12, 0x42, 0x1A}, {{M37710_A, 0x5555}},
       {{M37710_A, 0x5555}, {M37710_B, 0x1235}}},
      {"SEP x clears the index high bytes", {0xE2, 0x10}, {{M37710_X, 0x1234}, {M37710_Y, 0xABCD}},
       {{M37710_X, 0x34}, {M37710_Y, 0xCD}}},
      {"LDX #imm8 and INX wraps", {0xE2, 0x10, 0xA2, 0xFF, 0xE8}, {}, {{M37710_X, 0}}, Z | N, Z},
      {"LDY #imm16, DEY", {0xA0, 0x00, 0x80, 0x88}, {}, {{M37710_Y, 0x7FFF}}, N, 0},
      {"CPX #imm16", {0xE0, 0x00, 0x10}, {{M37710_X, 0x1000}}, {}, Z | C, Z | C},
      {"ASL A 16", {0x0A}, {{M37710_A, 0x8001}}, {{M37710_A, 0x0002}}, C | N, C},
      {"ROR A 8 through C", {0xE2, 0x20, 0x38, 0x6A}, {{M37710_A, 0x0002}}, {{M37710_A, 0x0081}}, C | N, N},
      {"INC dp 8", {0xE2, 0x20, 0xE6, 0x90}, {}, {}, Z, Z, {{0x90, 0xFF}}, {{0x90, 0x00}}},
      {"LSR abs 16", {0x4E, 0x00, 0x03}, {}, {}, C, C, {{0x300, 0x03}, {0x301, 0x80}}, {{0x300, 0x01}, {0x301, 0x40}}},
      {"transfers", {0xAA, 0x9B, 0x5B, 0x42, 0x7B}, {{M37710_A, 0x1234}},
       {{M37710_X, 0x1234}, {M37710_Y, 0x1234}, {M37710_D, 0x1234}, {M37710_B, 0x1234}}},
  });
}

// Every addressing mode of LDA (16-bit) with its cycles: direct page at
// 0090h, pointers to 0300h (bank 0) and 010300h, S = 01F0h.
TEST(M37710Instructions, AddressingModesAndTheirCycles) {
  // Each target word has its own value, so the loaded A tells which address the mode reached:
  // 0x1111 is the plain pointer, 0x2222 is X = 2 further, 0x3333 is Y = 4 further, and 0x4444 to
  // 0x6666 are the same offsets in bank 1. The last pair serves the bank crossing: 0xFFFF + 2 =
  // 0x10001, which reads 0x8877.
  const std::vector<std::pair<uint32_t, uint8_t>> memory = {
      {0x90, 0x00}, {0x91, 0x03}, {0x92, 0x02}, {0x93, 0x03},                 // dp words 0300h, 0302h
      {0xA0, 0x00}, {0xA1, 0x03}, {0xA2, 0x01},                              // long pointer 010300h
      {0x1F2, 0x00}, {0x1F3, 0x03},                                          // stack word 0300h
      {0x300, 0x11}, {0x301, 0x11}, {0x302, 0x22}, {0x303, 0x22}, {0x304, 0x33}, {0x305, 0x33},
      {0x10300, 0x44}, {0x10301, 0x44}, {0x10302, 0x55}, {0x10303, 0x55}, {0x10304, 0x66}, {0x10305, 0x66},
      {0x10001, 0x77}, {0x10002, 0x88},
  };
  const std::vector<std::pair<int, int64_t>> regs = {{M37710_X, 2}, {M37710_Y, 4}, {M37710_SP, 0x1F0}};
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t a;
    int cycles;
    // Direct page register, 0 unless a case sets it. With 0x0001 the operand 0x8F still reaches
    // 0x90, but the nonzero low byte costs a cycle: 5 instead of 4.
    uint16_t d = 0;
  } cases[] = {
      {"#imm", {0xA9, 0xCD, 0xAB}, 0xABCD, 2},
      {"dp", {0xA5, 0x90}, 0x0300, 4},
      {"dp with DL not 0", {0xA5, 0x8F}, 0x0300, 5, 0x0001},
      {"dp,X", {0xB5, 0x90}, 0x0302, 5},
      {"(dp)", {0xB2, 0x90}, 0x1111, 6},
      {"(dp,X)", {0xA1, 0x8E}, 0x1111, 7},
      {"(dp),Y", {0xB1, 0x90}, 0x3333, 7},
      {"[dp]", {0xA7, 0xA0}, 0x4444, 8},
      {"[dp],Y", {0xB7, 0xA0}, 0x6666, 9},
      {"abs", {0xAD, 0x00, 0x03}, 0x1111, 4},
      {"abs,X", {0xBD, 0x00, 0x03}, 0x2222, 5},
      {"abs,Y", {0xB9, 0x00, 0x03}, 0x3333, 5},
      {"abs,X into the next bank", {0xBD, 0xFF, 0xFF}, 0x8877, 6},
      {"long", {0xAF, 0x00, 0x03, 0x01}, 0x4444, 5},
      {"long,X", {0xBF, 0x00, 0x03, 0x01}, 0x5555, 6},
      {"sr,S", {0xA3, 0x02}, 0x0300, 5},
      {"(sr,S),Y", {0xB3, 0x02}, 0x3333, 8},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m;
    for (auto [a, v] : memory) m.mem[a] = v;
    for (auto [r, v] : regs) m.set(r, v);
    m.set(M37710_D, k.d);
    m.load(CODE, k.code);
    // A single step runs just the LDA, so its return value is that instruction's own cycle count
    // and no STP is needed.
    EXPECT_EQ(m.step(), k.cycles);
    EXPECT_EQ(m.reg(M37710_A), k.a);
  }
}

TEST(M37710Instructions, MultiplyAndDivideIntoBAndA) {
  // The 16-bit product is 32 bits wide, high half in B: 0x8000 * 4 = 0x20000 gives B = 2, A = 0. N
  // follows the full product, so 0xC000 in A leaves it clear. With 8-bit A only the low bytes
  // change, and B keeps its 0xAA. DIV takes B:A as dividend and leaves the quotient in A and the
  // remainder in B: 0x10000 / 7 = 0x2492, remainder 2. In the overflow case 0x80000 / 2 = 0x40000
  // does not fit 16 bits, so both registers stay as they were and V and C are set.
  run_cases({
      {"MPY 16", {0x89, 0x09, 0x03, 0x00}, {{M37710_A, 0x4000}}, {{M37710_A, 0xC000}, {M37710_B, 0}}, N | Z, 0},
      {"MPY 16 into B", {0x89, 0x09, 0x04, 0x00}, {{M37710_A, 0x8000}}, {{M37710_A, 0}, {M37710_B, 2}}, Z, 0},
      {"MPY 8", {0xE2, 0x20, 0x89, 0x09, 0x10}, {{M37710_A, 0x0020}, {M37710_B, 0xAA00}},
       {{M37710_A, 0x0000}, {M37710_B, 0xAA02}}},
      {"MPY dp", {0x89, 0x05, 0x90}, {{M37710_A, 0x0100}}, {{M37710_A, 0x3400}, {M37710_B, 0x0012}}, 0, 0,
       {{0x90, 0x34}, {0x91, 0x12}}},
      {"DIV 16", {0x89, 0x29, 0x07, 0x00}, {{M37710_B, 1}, {M37710_A, 0}}, {{M37710_A, 0x2492}, {M37710_B, 2}}, NVZC,
       0},
      {"DIV 16 overflow", {0x89, 0x29, 0x02, 0x00}, {{M37710_B, 8}, {M37710_A, 0}}, {{M37710_A, 0}, {M37710_B, 8}},
       V | C, V | C},
      {"DIV 8", {0xE2, 0x20, 0x89, 0x29, 0x03}, {{M37710_A, 0x0064}}, {{M37710_A, 0x0021}, {M37710_B, 0x0001}}},
      {"XAB", {0x89, 0x28}, {{M37710_A, 0x1111}, {M37710_B, 0x2222}}, {{M37710_A, 0x2222}, {M37710_B, 0x1111}}},
  });
}

TEST(M37710Instructions, DivideByZeroTakesItsVector) {
  Machine m;
  m.poke16(0xFFFC, 0x9000);
  // The handler is a lone STP, so the run ends on its first byte, before anything there can change
  // A.
  m.load(0x9000, {0xDB});
  m.load(CODE, {0x89, 0x29, 0x00, 0x00});
  m.set(M37710_A, 0x1234);
  m.run_to_stop();
  EXPECT_EQ(m.reg(M37710_PC), 0x9000);
  EXPECT_EQ(m.reg(M37710_A), 0x1234);
}

TEST(M37710Instructions, BitAndBlockInstructions) {
  // In the BBS and BBC cases the displacement 0x02 skips the two-byte LDA #11h, so A = 0 means
  // taken and 0x11 means not taken. MVN and MVP move A + 1 bytes and end with A = 0xFFFF; the
  // fifth source byte and the zero expected at 0x404 show that MVN stops after four. The PSH case
  // zeroes A, B and X in between, so their old values can only come from PUL, and SP back at 0x1FF
  // shows that both moved the same number of bytes.
  run_cases({
      {"LDM #imm16, dp", {0x64, 0x90, 0xAA, 0x55}, {}, {}, 0, 0, {}, {{0x90, 0xAA}, {0x91, 0x55}}},
      {"LDM #imm8, abs,X", {0xE2, 0x20, 0x9E, 0x00, 0x03, 0x7E}, {{M37710_X, 1}}, {}, 0, 0, {}, {{0x301, 0x7E}}},
      {"SEB #imm8, dp", {0xE2, 0x20, 0x04, 0x90, 0x81}, {}, {}, 0, 0, {{0x90, 0x10}}, {{0x90, 0x91}}},
      {"CLB #imm8, abs", {0xE2, 0x20, 0x1C, 0x00, 0x02, 0x01}, {}, {}, 0, 0, {{0x200, 0xFF}}, {{0x200, 0xFE}}},
      {"SEB #imm16, dp", {0x04, 0x90, 0x00, 0x80}, {}, {}, 0, 0, {{0x90, 0x01}}, {{0x90, 0x01}, {0x91, 0x80}}},
      {"BBS all set: taken", {0xE2, 0x20, 0x24, 0x90, 0x81, 0x02, 0xA9, 0x11}, {}, {{M37710_A, 0}}, 0, 0,
       {{0x90, 0x81}}},
      {"BBS one clear: not taken", {0xE2, 0x20, 0x24, 0x90, 0x81, 0x02, 0xA9, 0x11}, {}, {{M37710_A, 0x11}}, 0, 0,
       {{0x90, 0x80}}},
      {"BBC set: not taken", {0xE2, 0x20, 0x34, 0x90, 0x01, 0x02, 0xA9, 0x11}, {}, {{M37710_A, 0x11}}, 0, 0,
       {{0x90, 0x01}}},
      {"BBC abs clear: taken", {0xE2, 0x20, 0x3C, 0x00, 0x03, 0x01, 0x02, 0xA9, 0x11}, {}, {{M37710_A, 0}}, 0, 0,
       {{0x300, 0xFE}}},
      {"MVN", {0x54, 0x00, 0x00}, {{M37710_A, 3}, {M37710_X, 0x300}, {M37710_Y, 0x400}},
       {{M37710_A, 0xFFFF}, {M37710_X, 0x304}, {M37710_Y, 0x404}}, 0, 0,
       {{0x300, 1}, {0x301, 2}, {0x302, 3}, {0x303, 4}, {0x304, 5}}, {{0x400, 1}, {0x403, 4}, {0x404, 0}}},
      {"MVP", {0x44, 0x00, 0x00}, {{M37710_A, 1}, {M37710_X, 0x301}, {M37710_Y, 0x401}},
       {{M37710_A, 0xFFFF}, {M37710_X, 0x2FF}, {M37710_Y, 0x3FF}}, 0, 0, {{0x300, 7}, {0x301, 8}},
       {{0x400, 7}, {0x401, 8}}},
      {"PSH then PUL", {0xEB, 0x1F, 0xA9, 0x00, 0x00, 0x42, 0xA9, 0x00, 0x00, 0xA2, 0x00, 0x00, 0xFB, 0x1F},
       {{M37710_A, 0x1111}, {M37710_B, 0x2222}, {M37710_X, 0x3333}, {M37710_Y, 0x4444}, {M37710_D, 0x0100}},
       {{M37710_A, 0x1111}, {M37710_B, 0x2222}, {M37710_X, 0x3333}, {M37710_SP, 0x1FF}}},
      {"LDT, PHT, PLA 8", {0x89, 0xC2, 0x5A, 0x8B, 0xE2, 0x20, 0x68}, {}, {{M37710_DB, 0x5A}, {M37710_A, 0x5A}}},
  });
}

// Interrupt entry pushes PG, PC and PS; BRK and RTI.
TEST(M37710Instructions, BrkAndRti) {
  Machine m;
  m.poke16(0xFFFA, 0x9000);
  m.load(0x9000, {0x40});  // RTI
  m.load(CODE, {0x00, 0xEA, 0xDB});
  m.set(M37710_PS, 0x0081);  // N C, I clear
  m.step();
  EXPECT_EQ(m.reg(M37710_PC), 0x9000);
  // Five bytes are pushed downwards from 0x1FF: PG at 0x1FF, PC at 0x1FD-0x1FE and PS at
  // 0x1FB-0x1FC, leaving SP on the next free byte.
  EXPECT_EQ(m.reg(M37710_SP), 0x1FA);
  EXPECT_EQ(m.mem[0x1FF], 0x00);                        // PG
  EXPECT_EQ(m.peek16(0x1FD), CODE + 2);                 // PC after the signature byte
  EXPECT_EQ(m.peek16(0x1FB), 0x0081);                   // PS
  EXPECT_EQ(m.reg(M37710_PS) & 0x04, 0x04);             // I
  m.step();
  EXPECT_EQ(m.reg(M37710_PC), CODE + 2);
  EXPECT_EQ(m.reg(M37710_PS), 0x0081);
  EXPECT_EQ(m.reg(M37710_SP), 0x1FF);
}

TEST(M37710Instructions, LongJumpsAndReturns) {
  // The subroutine and the byte after the call are both INC A, so A = 2 needs the call to arrive
  // and the return to land right behind it. The subroutines sit in the memory column, outside the
  // loaded code. For JSRL, PB = 0 shows that RTL also restored the bank.
  run_cases({
      {"JSR and RTS", {0x20, 0x00, 0x90, 0x1A}, {}, {{M37710_A, 0x0002}, {M37710_SP, 0x1FF}}, 0, 0,
       {{0x9000, 0x1A}, {0x9001, 0x60}}},  // sub: INC A; RTS
      {"JSRL to bank 1 and RTL", {0x22, 0x00, 0x00, 0x01, 0x1A}, {}, {{M37710_A, 2}, {M37710_PB, 0}, {M37710_SP, 0x1FF}},
       0, 0, {{0x10000, 0x1A}, {0x10001, 0x6B}}},
  });
}

}  // namespace

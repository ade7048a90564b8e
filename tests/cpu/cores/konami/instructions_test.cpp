// Instruction semantics against hand-worked results, a table per family.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu/cores/konami/konami_board.h"

namespace {

using namespace konami_test;

// These masks are ORed into the CC values of the tables. CC is compared as a whole register, so a
// flag left out of an expected value is required to be clear: H | N | V for 0x7F + 1 also demands
// that Z and C are 0.
constexpr uint8_t C = KONAMI_CC_C, V = KONAMI_CC_V, Z = KONAMI_CC_Z, N = KONAMI_CC_N, H = KONAMI_CC_H;

struct reg_value {
  int reg;
  int64_t value;
};

// One instruction with the register state around it. A register missing from after is not
// compared, so a row that cares about the flags has to list KONAMI_CC there, with 0 when none may
// be set.
struct instruction_case {
  const char* name;
  std::vector<uint8_t> code;
  std::vector<reg_value> before;  // KONAMI_CC among them
  std::vector<reg_value> after;
  int cycles = 0;  // 0: not checked
};

// Each case gets its own board, has its bytes written at kCode and runs for a single step. CC and
// S receive defaults first and the before list is applied on top, so a case can override either of
// them.
void run_cases(const std::vector<instruction_case>& cases) {
  for (const instruction_case& c : cases) {
    // All cases share the same EXPECT lines, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    board b;
    set_reg(KONAMI_CC, 0);
    set_reg(KONAMI_S, 0x8000);
    for (const reg_value& r : c.before) set_reg(r.reg, r.value);
    uint16_t at = kCode;
    for (uint8_t byte : c.code) b[at++] = byte;
    set_reg(KONAMI_PC, kCode);
    const int cycles = step();
    for (const reg_value& r : c.after) EXPECT_EQ(reg(r.reg), r.value) << "register " << r.reg;
    if (c.cycles) {
      EXPECT_EQ(cycles, c.cycles);
    }
  }
}

// The carry-in counts towards H as well: ADCB gives 0x0F + 0x10 + 1 = 0x20 with a carry out of the
// low nibble. Subtraction leaves H as it was, and 0x80 - 1 = 0x7F sets V because the sign flips.
// The logical operations and loads clear V but keep C. The extended store costs its own 2 cycles
// plus 2 for the address.
TEST(KonamiInstructions, EightBitArithmetic) {
  run_cases({
      {"ADDA #1 on 0x7F", {0x14, 0x01}, {{KONAMI_A, 0x7F}}, {{KONAMI_A, 0x80}, {KONAMI_CC, H | N | V}}, 2},
      {"ADDA #1 on 0xFF", {0x14, 0x01}, {{KONAMI_A, 0xFF}}, {{KONAMI_A, 0x00}, {KONAMI_CC, H | Z | C}}, 2},
      {"ADCB #0x10 with C", {0x19, 0x10}, {{KONAMI_B, 0x0F}, {KONAMI_CC, C}}, {{KONAMI_B, 0x20}, {KONAMI_CC, H}}},
      {"SUBA #1 on 0x80 keeps H", {0x1C, 0x01}, {{KONAMI_A, 0x80}, {KONAMI_CC, H}}, {{KONAMI_A, 0x7F}, {KONAMI_CC, H | V}}},
      {"SUBB #2 on 1 borrows", {0x1D, 0x02}, {{KONAMI_B, 0x01}}, {{KONAMI_B, 0xFF}, {KONAMI_CC, N | C}}},
      {"SBCA #0 with C on 0", {0x20, 0x00}, {{KONAMI_A, 0x00}, {KONAMI_CC, C}}, {{KONAMI_A, 0xFF}, {KONAMI_CC, N | C}}},
      {"CMPA #0x42 equal", {0x34, 0x42}, {{KONAMI_A, 0x42}}, {{KONAMI_A, 0x42}, {KONAMI_CC, Z}}},
      {"ANDA clears V", {0x24, 0xF0}, {{KONAMI_A, 0x8F}, {KONAMI_CC, V | C}}, {{KONAMI_A, 0x80}, {KONAMI_CC, N | C}}},
      {"BITB leaves B", {0x29, 0x01}, {{KONAMI_B, 0xFE}}, {{KONAMI_B, 0xFE}, {KONAMI_CC, Z}}},
      {"EORA", {0x2C, 0xFF}, {{KONAMI_A, 0x0F}}, {{KONAMI_A, 0xF0}, {KONAMI_CC, N}}},
      {"ORB", {0x31, 0x00}, {{KONAMI_B, 0x00}, {KONAMI_CC, V}}, {{KONAMI_B, 0x00}, {KONAMI_CC, Z}}},
      {"LDA #0", {0x10, 0x00}, {{KONAMI_CC, V | N}}, {{KONAMI_A, 0x00}, {KONAMI_CC, Z}}, 2},
      {"STA extended", {0x3A, 0x07, 0x20, 0x00}, {{KONAMI_A, 0x80}}, {{KONAMI_CC, N}}, 2 + 2},
  });
}

// Unlike the 8-bit add, ADDD leaves H alone, which is why the overflow row starts with H set and
// expects it back. CMPX works out 0x8000 - 1 = 0x7FFF, a sign flip without borrow, so V stands
// alone and X keeps its value. The effect of LDS on the NMI is held in wait_state and is checked
// in StackPointerLoadsArmTheNmi.
TEST(KonamiInstructions, SixteenBitLoadsAndArithmetic) {
  run_cases({
      {"LDD #", {0x40, 0x80, 0x01}, {}, {{KONAMI_A, 0x80}, {KONAMI_B, 0x01}, {KONAMI_CC, N}}, 3},
      {"LDS # arms nothing visible", {0x48, 0x12, 0x34}, {}, {{KONAMI_S, 0x1234}, {KONAMI_CC, 0}}, 3},
      {"ADDD # overflows", {0x54, 0x00, 0x01}, {{KONAMI_A, 0x7F}, {KONAMI_B, 0xFF}, {KONAMI_CC, H}},
       {{KONAMI_A, 0x80}, {KONAMI_B, 0x00}, {KONAMI_CC, H | N | V}}, 4},
      {"ADDD # carries", {0x54, 0x00, 0x01}, {{KONAMI_A, 0xFF}, {KONAMI_B, 0xFF}},
       {{KONAMI_A, 0x00}, {KONAMI_B, 0x00}, {KONAMI_CC, Z | C}}},
      {"SUBD # borrows", {0x56, 0x00, 0x02}, {{KONAMI_A, 0x00}, {KONAMI_B, 0x01}},
       {{KONAMI_A, 0xFF}, {KONAMI_B, 0xFF}, {KONAMI_CC, N | C}}},
      {"CMPX # signed overflow", {0x4C, 0x00, 0x01}, {{KONAMI_X, 0x8000}}, {{KONAMI_X, 0x8000}, {KONAMI_CC, V}}, 3},
      {"CMPU #", {0x50, 0x12, 0x34}, {{KONAMI_U, 0x1234}}, {{KONAMI_CC, Z}}, 4},
  });
}

// INC and DEC do not touch C: 0xFF + 1 wraps to 0 with Z only. The left shifts set V when bits 7
// and 6 of the operand differ, so 0x40 becomes 0x80 with V, while LSR keeps the old V. ABS of a
// negative value sets flags like NEG: 0xFF becomes 1 with C, and 0x80 stays 0x80 with V and C. A
// positive operand clears both.
TEST(KonamiInstructions, EightBitReadModifyWrite) {
  run_cases({
      {"CLRA", {0x80}, {{KONAMI_A, 0x55}, {KONAMI_CC, N | V | C}}, {{KONAMI_A, 0}, {KONAMI_CC, Z}}, 2},
      {"COMB", {0x84}, {{KONAMI_B, 0x0F}, {KONAMI_CC, V}}, {{KONAMI_B, 0xF0}, {KONAMI_CC, N | C}}},
      {"NEGA 0x80", {0x86}, {{KONAMI_A, 0x80}}, {{KONAMI_A, 0x80}, {KONAMI_CC, N | V | C}}},
      {"NEGB 0", {0x87}, {{KONAMI_B, 0x00}, {KONAMI_CC, C}}, {{KONAMI_B, 0x00}, {KONAMI_CC, Z}}},
      {"INCA 0x7F", {0x89}, {{KONAMI_A, 0x7F}, {KONAMI_CC, C}}, {{KONAMI_A, 0x80}, {KONAMI_CC, N | V | C}}},
      {"INCB 0xFF keeps C", {0x8A}, {{KONAMI_B, 0xFF}}, {{KONAMI_B, 0x00}, {KONAMI_CC, Z}}},
      {"DECA 0x80", {0x8C}, {{KONAMI_A, 0x80}}, {{KONAMI_A, 0x7F}, {KONAMI_CC, V}}},
      {"DECB 0", {0x8D}, {{KONAMI_B, 0x00}}, {{KONAMI_B, 0xFF}, {KONAMI_CC, N}}},
      {"TSTA", {0x90}, {{KONAMI_A, 0x80}, {KONAMI_CC, V | C}}, {{KONAMI_CC, N | C}}},
      {"LSRA", {0x93}, {{KONAMI_A, 0x01}, {KONAMI_CC, N | V}}, {{KONAMI_A, 0}, {KONAMI_CC, Z | V | C}}},
      {"RORB with C", {0x97}, {{KONAMI_B, 0x02}, {KONAMI_CC, C}}, {{KONAMI_B, 0x81}, {KONAMI_CC, N}}},
      {"ASRA", {0x99}, {{KONAMI_A, 0x81}}, {{KONAMI_A, 0xC0}, {KONAMI_CC, N | C}}},
      {"ASLB 0x40", {0x9D}, {{KONAMI_B, 0x40}}, {{KONAMI_B, 0x80}, {KONAMI_CC, N | V}}},
      {"ROLA 0x80 with C", {0xA0}, {{KONAMI_A, 0x80}, {KONAMI_CC, C}}, {{KONAMI_A, 0x01}, {KONAMI_CC, V | C}}},
      {"ABSA 0x80", {0xCC}, {{KONAMI_A, 0x80}}, {{KONAMI_A, 0x80}, {KONAMI_CC, N | V | C}}, 2},
      {"ABSB 0xFF", {0xCD}, {{KONAMI_B, 0xFF}}, {{KONAMI_B, 0x01}, {KONAMI_CC, C}}},
      {"ABSA positive", {0xCC}, {{KONAMI_A, 0x05}, {KONAMI_CC, N | V | C}}, {{KONAMI_A, 0x05}, {KONAMI_CC, 0}}},
  });
}

// V does not follow signed overflow for INCD and DECD. In these rows it equals bit 15 XOR bit 16
// of the result before it is cut to 16 bits: 0x9001 gives 1, 0x10000 gives 1, 0x7FFF gives 0, and
// 0 - 1, with all upper bits set, gives 0. C passes through unchanged, as in the 8-bit forms.
TEST(KonamiInstructions, SixteenBitReadModifyWrite) {
  run_cases({
      {"INCD 0x9000 sets V, keeps C", {0xC6}, {{KONAMI_A, 0x90}, {KONAMI_B, 0x00}, {KONAMI_CC, C}},
       {{KONAMI_A, 0x90}, {KONAMI_B, 0x01}, {KONAMI_CC, N | V | C}}, 3},
      {"INCD 0x7FFE", {0xC6}, {{KONAMI_A, 0x7F}, {KONAMI_B, 0xFE}}, {{KONAMI_B, 0xFF}, {KONAMI_CC, 0}}},
      {"INCD 0xFFFF", {0xC6}, {{KONAMI_A, 0xFF}, {KONAMI_B, 0xFF}}, {{KONAMI_A, 0}, {KONAMI_B, 0}, {KONAMI_CC, Z | V | C}}},
      {"DECD 0", {0xC8}, {{KONAMI_A, 0}, {KONAMI_B, 0}, {KONAMI_CC, V}},
       {{KONAMI_A, 0xFF}, {KONAMI_B, 0xFF}, {KONAMI_CC, N | C}}},
      {"DECD 0x8001", {0xC8}, {{KONAMI_A, 0x80}, {KONAMI_B, 0x01}}, {{KONAMI_B, 0x00}, {KONAMI_CC, N | V}}},
      {"DECD 0x8000", {0xC8}, {{KONAMI_A, 0x80}, {KONAMI_B, 0x00}}, {{KONAMI_A, 0x7F}, {KONAMI_CC, 0}}},
      {"NEGD 0x8000", {0xC4}, {{KONAMI_A, 0x80}, {KONAMI_B, 0}}, {{KONAMI_A, 0x80}, {KONAMI_CC, N | V | C}}},
      {"CLRD", {0xC2}, {{KONAMI_A, 1}, {KONAMI_CC, N | V | C}}, {{KONAMI_A, 0}, {KONAMI_CC, Z}}},
      {"TSTD", {0xCA}, {{KONAMI_A, 0}, {KONAMI_B, 0}, {KONAMI_CC, V}}, {{KONAMI_CC, Z}}},
      {"ABSD 0xFFFE", {0xCE}, {{KONAMI_A, 0xFF}, {KONAMI_B, 0xFE}}, {{KONAMI_A, 0}, {KONAMI_B, 2}, {KONAMI_CC, C}}, 3},
  });
}

// The operand is a word at 0x2000, reached by the extended form: the byte 0x07 after the opcode,
// then the address with its high byte first. The result is read back from the same address, so a
// row covers both the arithmetic and the write.
TEST(KonamiInstructions, WordMemoryForms) {
  struct row {
    const char* name;
    uint8_t op;
    uint16_t m;
    uint8_t cc_in;
    uint16_t r;
    uint8_t cc_out;
  };
  // The rotates go through C. RORW of 0x0002 with C set moves C into bit 15 and the old bit 0 out,
  // giving 0x8001 with C clear. ROLW of 0x8000 with C set gives 0x0001 with C set, and V because
  // bits 15 and 14 differed.
  const row rows[] = {
      {"INCW 0x7FFF", 0xC7, 0x7FFF, 0, 0x8000, N | V},
      {"DECW 0x0001", 0xC9, 0x0001, C, 0x0000, Z | C},
      {"NEGW 1", 0xC5, 0x0001, 0, 0xFFFF, N | C},
      {"CLRW", 0xC3, 0x1234, N | V | C, 0x0000, Z},
      {"LSRW", 0xA3, 0x8001, N, 0x4000, C},
      {"RORW with C", 0xA4, 0x0002, C, 0x8001, N},
      {"ASRW", 0xA5, 0x8001, 0, 0xC000, N | C},
      {"ASLW", 0xA6, 0x4000, 0, 0x8000, N | V},
      {"ROLW with C", 0xA7, 0x8000, C, 0x0001, V | C},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    board b;
    b.poke16(0x2000, r.m);
    set_reg(KONAMI_CC, r.cc_in);
    b.code({r.op, 0x07, 0x20, 0x00});
    step();
    EXPECT_EQ(b.peek16(0x2000), r.r);
    EXPECT_EQ(reg(KONAMI_CC), r.cc_out);
  }
  board b;  // TSTW reads and writes nothing back
  b.poke16(0x2000, 0x8000);
  set_reg(KONAMI_CC, V);
  b.code({0xCB, 0x07, 0x20, 0x00});
  step();
  EXPECT_EQ(reg(KONAMI_CC), N);
}

// ROLD and RORD are not mirror images. ROLD wraps bit 15 straight into bit 0, so 0x8001 becomes
// 0x0003 with C clear beforehand, and 16 steps restore D. RORD shifts the old C in at the top, so
// 1 becomes 0. C ends as the last bit shifted out: 0x1238 >> 4 drops 8, whose top bit is 1, and
// the 17th ASLD step drops a 0. A count of 0 must leave even the flags alone.
TEST(KonamiInstructions, ShiftsOfDByACount) {
  run_cases({
      {"ROLD by 1 on 0x8001", {0xC0, 0x01}, {{KONAMI_A, 0x80}, {KONAMI_B, 0x01}, {KONAMI_CC, V}},
       {{KONAMI_A, 0x00}, {KONAMI_B, 0x03}, {KONAMI_CC, V | C}}, 3},
      {"RORD by 1, C clear, D 1", {0xBA, 0x01}, {{KONAMI_A, 0}, {KONAMI_B, 1}},
       {{KONAMI_A, 0}, {KONAMI_B, 0}, {KONAMI_CC, Z | C}}},
      {"LSRD by 0 leaves D and CC", {0xB8, 0x00}, {{KONAMI_A, 0x12}, {KONAMI_B, 0x34}, {KONAMI_CC, N | V | C}},
       {{KONAMI_A, 0x12}, {KONAMI_B, 0x34}, {KONAMI_CC, N | V | C}}, 3},
      {"LSRD by 4", {0xB8, 0x04}, {{KONAMI_A, 0x12}, {KONAMI_B, 0x38}}, {{KONAMI_A, 0x01}, {KONAMI_B, 0x23}, {KONAMI_CC, C}}},
      {"ASRD by 3", {0xBC, 0x03}, {{KONAMI_A, 0x80}, {KONAMI_B, 0x00}}, {{KONAMI_A, 0xF0}, {KONAMI_B, 0x00}, {KONAMI_CC, N}}},
      {"ASLD by 1 overflows", {0xBE, 0x01}, {{KONAMI_A, 0x40}, {KONAMI_B, 0}}, {{KONAMI_A, 0x80}, {KONAMI_CC, N | V}}},
      {"ASLD by 17 clears", {0xBE, 0x11}, {{KONAMI_A, 0xFF}, {KONAMI_B, 0xFF}}, {{KONAMI_A, 0}, {KONAMI_B, 0}, {KONAMI_CC, Z}}},
      {"ROLD by 16 comes round", {0xC0, 0x10}, {{KONAMI_A, 0x12}, {KONAMI_B, 0x34}}, {{KONAMI_A, 0x12}, {KONAMI_B, 0x34}}},
  });
  // The byte at 0x2000 is the shift count, not the operand: 0x0004 >> 2 = 1. The address form adds
  // 2 cycles to the 3 of the immediate form.
  board b;  // the count from memory
  b[0x2000] = 2;
  set_d(0x0004);
  b.code({0xB9, 0x07, 0x20, 0x00});  // LSRD extended
  EXPECT_EQ(step(), 3 + 2);
  EXPECT_EQ(d(), 0x0001);
}

// MUL leaves N and V alone and copies bit 7 of the product to C: 12 x 11 = 132 = 0x84. LMUL puts
// the high word in X and the low word in Y, with C from bit 15 of the low word. DIVX leaves the
// quotient in X and the remainder in B: 1000 = 142 x 7 + 6. C is expected for the quotients 0x80
// and 142 (0x8E), which both have bit 7 set. A zero divisor gives zeros and Z.
TEST(KonamiInstructions, MultiplyAndDivide) {
  run_cases({
      {"MUL", {0xB3}, {{KONAMI_A, 0x0C}, {KONAMI_B, 0x0B}, {KONAMI_CC, N | V}},
       {{KONAMI_A, 0x00}, {KONAMI_B, 0x84}, {KONAMI_CC, N | V | C}}, 11},
      {"MUL by 0", {0xB3}, {{KONAMI_A, 0x0C}, {KONAMI_B, 0}}, {{KONAMI_A, 0}, {KONAMI_CC, Z}}},
      {"LMUL 0xFFFF x 0xFFFF", {0xB4}, {{KONAMI_X, 0xFFFF}, {KONAMI_Y, 0xFFFF}},
       {{KONAMI_X, 0xFFFE}, {KONAMI_Y, 0x0001}, {KONAMI_CC, 0}}, 22},
      {"LMUL bit 15 gives C", {0xB4}, {{KONAMI_X, 0x0100}, {KONAMI_Y, 0x0080}},
       {{KONAMI_X, 0x0000}, {KONAMI_Y, 0x8000}, {KONAMI_CC, C}}},
      {"DIVX by 0", {0xB5}, {{KONAMI_X, 0x1234}, {KONAMI_B, 0}, {KONAMI_CC, C}},
       {{KONAMI_X, 0}, {KONAMI_B, 0}, {KONAMI_CC, Z}}, 11},
      {"DIVX 0x0100 / 2", {0xB5}, {{KONAMI_X, 0x0100}, {KONAMI_B, 2}}, {{KONAMI_X, 0x0080}, {KONAMI_B, 0}, {KONAMI_CC, C}}},
      {"DIVX with remainder", {0xB5}, {{KONAMI_X, 1000}, {KONAMI_B, 7}}, {{KONAMI_X, 142}, {KONAMI_B, 6}, {KONAMI_CC, C}}},
  });
}

// The TFR operand holds the destination in the high nibble and the source in the low one: 0x02
// copies X to A, and 0xA0 reaches X because 0xA without its top bit is 2. An 8-bit register takes
// the low byte of a wider one and is zero-extended the other way. DAA adds 6 per digit that needs
// it: 0x9A + 0x66 = 0x100, so A is 0 and C is set. ABX adds B unsigned and wraps: 0xFFF0 + 0xFF
// leaves 0x00EF.
TEST(KonamiInstructions, RegistersAndConditionCodes) {
  run_cases({
      {"TFR from code 6 writes 0x00FF", {0x3F, 0x26}, {{KONAMI_X, 0x1234}}, {{KONAMI_X, 0x00FF}}, 6},
      {"TFR ignores bit 7 of the destination", {0x3F, 0xA0}, {{KONAMI_A, 0x42}}, {{KONAMI_X, 0x0042}}},
      {"TFR X to A takes the low byte", {0x3F, 0x02}, {{KONAMI_X, 0x1234}}, {{KONAMI_A, 0x34}}},
      {"EXG X, Y", {0x3E, 0x23}, {{KONAMI_X, 0x1111}, {KONAMI_Y, 0x2222}}, {{KONAMI_X, 0x2222}, {KONAMI_Y, 0x1111}}, 7},
      {"EXG A, U", {0x3E, 0x05}, {{KONAMI_A, 0x12}, {KONAMI_U, 0xABCD}}, {{KONAMI_A, 0xCD}, {KONAMI_U, 0x0012}}},
      {"EXG with code 8 writes 0x00FF", {0x3E, 0x82}, {{KONAMI_X, 0x1234}}, {{KONAMI_X, 0x00FF}}},
      {"SEX", {0xB2}, {{KONAMI_A, 0x00}, {KONAMI_B, 0x80}, {KONAMI_CC, V}}, {{KONAMI_A, 0xFF}, {KONAMI_CC, N | V}}, 2},
      {"ABX unsigned", {0xB0}, {{KONAMI_X, 0xFFF0}, {KONAMI_B, 0xFF}}, {{KONAMI_X, 0x00EF}}, 3},
      {"DAA 0x9A", {0xB1}, {{KONAMI_A, 0x9A}}, {{KONAMI_A, 0x00}, {KONAMI_CC, Z | C}}, 2},
      {"DAA with H", {0xB1}, {{KONAMI_A, 0x12}, {KONAMI_CC, H}}, {{KONAMI_A, 0x18}, {KONAMI_CC, H}}},
      {"DAA keeps C", {0xB1}, {{KONAMI_A, 0x15}, {KONAMI_CC, C}}, {{KONAMI_A, 0x75}, {KONAMI_CC, C}}},
      {"ANDCC", {0x3C, 0xF0}, {{KONAMI_CC, 0xDF}}, {{KONAMI_CC, 0xD0}}, 3},
      {"ORCC", {0x3D, 0x05}, {}, {{KONAMI_CC, 0x05}}, 3},
      {"LEAX sets Z only", {0x08, 0x26}, {{KONAMI_X, 0}, {KONAMI_CC, N | V | C}}, {{KONAMI_X, 0}, {KONAMI_CC, N | Z | V | C}}},
      {"LEAU touches no flag", {0x0A, 0x26}, {{KONAMI_X, 0}}, {{KONAMI_U, 0}, {KONAMI_CC, 0}}},
  });
}

// Opcodes 0x70 to 0x77 test the opposite of 0x60 to 0x67, and adding 8 to either gives the long
// form, so one row checks two instructions. The signed conditions compare N with V, which is why
// 0x66 is taken with N | V but not with N alone.
TEST(KonamiInstructions, BranchesTakeTheirConditions) {
  struct row {
    uint8_t op;
    uint8_t cc;
    bool taken;
  };
  const row rows[] = {
      {0x60, 0, true},     {0x70, 0xFF, false}, {0x61, 0, true},     {0x61, Z, false}, {0x71, C, true},
      {0x62, C, false},    {0x72, C, true},     {0x63, Z, false},    {0x73, Z, true},  {0x64, V, false},
      {0x74, V, true},     {0x65, N, false},    {0x75, N, true},     {0x66, N | V, true}, {0x66, N, false},
      {0x76, V, true},     {0x67, Z, false},    {0x67, 0, true},     {0x77, Z, true},  {0x77, N, true},
      {0x77, N | V, false},
  };
  for (const row& r : rows) {
    for (const bool long_form : {false, true}) {
      SCOPED_TRACE(testing::Message() << "opcode " << int(r.op) << (long_form ? " long" : " short"));
      board b;
      set_reg(KONAMI_CC, r.cc);
      const uint8_t op = long_form ? static_cast<uint8_t>(r.op + 8) : r.op;
      if (long_form) b.code({op, 0x01, 0x00});
      else b.code({op, 0x10});
      const int cycles = step();
      const int size = long_form ? 3 : 2;
      // Offsets count from the end of the instruction, so its size is part of the target: kCode +
      // 2 + 0x10 for the short form, kCode + 3 + 0x100 for the long one.
      const int target = kCode + size + (long_form ? 0x100 : 0x10);
      EXPECT_EQ(reg(KONAMI_PC), r.taken ? target : kCode + size);
      // The unconditional long branch costs a flat 5 cycles. The other long branches cost 5, or 6
      // when taken, and a short branch costs 3 either way.
      const bool lbra = op == 0x68;
      EXPECT_EQ(cycles, long_form ? 5 + (r.taken && !lbra ? 1 : 0) : 3);
    }
  }
}

// One board is carried through all the steps, so registers and stack contents left by one
// instruction are the start of the next. The RTS has to bring S back to 0x8000 for the BSR check
// to find its return address at 0x7FFE again.
TEST(KonamiInstructions, CallsReturnsAndLoops) {
  board b;
  set_reg(KONAMI_S, 0x8000);
  b.code({0xA9, 0x07, 0x30, 0x00});  // JSR 0x3000
  EXPECT_EQ(step(), 2 + 2);
  EXPECT_EQ(reg(KONAMI_PC), 0x3000);
  EXPECT_EQ(reg(KONAMI_S), 0x7FFE);
  EXPECT_EQ(b.peek16(0x7FFE), kCode + 4);
  b.load(0x3000, {0x8F});  // RTS
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(reg(KONAMI_PC), kCode + 4);
  EXPECT_EQ(reg(KONAMI_S), 0x8000);

  // The offset 0xFE is -2, which cancels the two instruction bytes, so the target is the
  // instruction itself.
  b.code({0xAA, 0xFE});  // BSR to itself
  step();
  EXPECT_EQ(reg(KONAMI_PC), kCode);
  EXPECT_EQ(b.peek16(0x7FFE), kCode + 2);
  b.code({0xAB, 0x10, 0x00});  // LBSR
  step();
  EXPECT_EQ(reg(KONAMI_PC), kCode + 3 + 0x1000);

  // DBJNZ: B counts down; V when it passes to 0x7F.
  b.code({0xAC, 0xFE});
  // 0x80 - 1 = 0x7F is the signed overflow case. C is set beforehand to show that the loop
  // instruction leaves it alone.
  set_reg(KONAMI_B, 0x80);
  set_reg(KONAMI_CC, C);
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(reg(KONAMI_B), 0x7F);
  EXPECT_EQ(reg(KONAMI_CC), V | C);
  EXPECT_EQ(reg(KONAMI_PC), kCode);
  // The taken branch left PC on the same instruction, so it can be stepped again without rewriting
  // the code. B reaches 0, and execution falls through to the next address.
  set_reg(KONAMI_B, 1);
  step();
  EXPECT_EQ(reg(KONAMI_CC), Z | C);
  EXPECT_EQ(reg(KONAMI_PC), kCode + 2);

  // DXJNZ: X counts down, V cleared.
  b.code({0xAD, 0xFE});
  // The word counterpart of 0x80 for DBJNZ: 0x8000 - 1 = 0x7FFF also flips the sign, yet V has to
  // end up clear here.
  set_reg(KONAMI_X, 0x8000);
  set_reg(KONAMI_CC, V);
  step();
  EXPECT_EQ(reg(KONAMI_X), 0x7FFF);
  EXPECT_EQ(reg(KONAMI_CC), 0);
  EXPECT_EQ(reg(KONAMI_PC), kCode);
  set_reg(KONAMI_X, 1);
  step();
  EXPECT_EQ(reg(KONAMI_CC), Z);
  EXPECT_EQ(reg(KONAMI_PC), kCode + 2);
}

// Pushes and pulls cost 5 cycles plus one per byte. The full set is 12 bytes: CC, A, B and DP take
// one each, and X, Y, the other stack pointer and PC take two each.
TEST(KonamiInstructions, StackPushesAndPulls) {
  board b;
  set_reg(KONAMI_S, 0x8000);
  set_reg(KONAMI_U, 0x6000);
  set_reg(KONAMI_CC, 0x5A);
  set_d(0x1122);
  set_reg(KONAMI_DP, 0x33);
  set_reg(KONAMI_X, 0x4455);
  set_reg(KONAMI_Y, 0x6677);
  b.code({0x0C, 0xFF});  // PSHS everything
  EXPECT_EQ(step(), 5 + 12);
  EXPECT_EQ(reg(KONAMI_S), 0x8000 - 12);
  // Memory order from the new S upward, words with the high byte first. The final word is the
  // stacked PC, which already points past the two-byte push.
  const uint8_t expected[] = {0x5A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x60, 0x00, 0x10, 0x02};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(b[static_cast<uint16_t>(0x8000 - 12 + i)], expected[i]) << i;

  // The registers are wiped so that the values checked below can only have come from the stack.
  set_d(0);
  set_reg(KONAMI_X, 0);
  set_reg(KONAMI_Y, 0);
  set_reg(KONAMI_U, 0);
  set_reg(KONAMI_S, 0x8000 - 11);  // past the stacked CC
  // Mask 0x7E leaves out bit 0 (CC) and bit 7 (PC). The other registers make 9 bytes, so S moves
  // from 0x8000 - 11 to 0x8000 - 2, with the stacked PC still above it.
  b.code({0x0E, 0x7E});  // PULS all but PC and CC
  EXPECT_EQ(step(), 5 + 9);
  EXPECT_EQ(d(), 0x1122);
  EXPECT_EQ(reg(KONAMI_DP), 0x33);
  EXPECT_EQ(reg(KONAMI_X), 0x4455);
  EXPECT_EQ(reg(KONAMI_Y), 0x6677);
  EXPECT_EQ(reg(KONAMI_U), 0x6000);
  EXPECT_EQ(reg(KONAMI_S), 0x8000 - 2);

  // PSHU stacks S in the other-pointer slot; PULU of S does not arm the NMI.
  b.code({0x0D, 0x40});
  step();
  EXPECT_EQ(reg(KONAMI_U), 0x5FFE);
  EXPECT_EQ(b.peek16(0x5FFE), 0x7FFE);
  // The stacked word is replaced by a value S does not hold, so the check on S proves that the
  // pull loaded it.
  b.poke16(0x5FFE, 0x7000);
  b.code({0x0F, 0x40});
  step();
  EXPECT_EQ(reg(KONAMI_S), 0x7000);
  EXPECT_EQ(context().wait_state & KONAMI_S_LOADED, 0);
}

// Y is the source and X the destination. BMOVE and the BSET forms run through the whole count in U
// within one step, at 2 cycles per byte or 3 per BSETD word, and do nothing when U is 0, as the
// BMOVE row shows. MOVE handles a single byte without testing U first, so a U of 0 wraps to
// 0xFFFF. No row may change CC.
TEST(KonamiInstructions, BlockTransfers) {
  struct row {
    const char* name;
    uint8_t op;
    uint16_t u;
    uint16_t x_after, y_after, u_after;
    // The last byte of each list lies just past the area written and must still be 0, which
    // catches a transfer that runs too far.
    std::vector<uint8_t> at_0x3000;
    int cycles;
  };
  const row rows[] = {
      {"BMOVE with U 0 moves nothing", 0xB6, 0, 0x3000, 0x2000, 0, {0x00, 0x00}, 2},
      {"BMOVE of 3", 0xB6, 3, 0x3003, 0x2003, 0, {0xA1, 0xA2, 0xA3, 0x00}, 2 + 6},
      {"MOVE with U 0 moves one", 0xB7, 0, 0x3001, 0x2001, 0xFFFF, {0xA1, 0x00}, 4},
      {"MOVE with U 5 moves one", 0xB7, 5, 0x3001, 0x2001, 4, {0xA1, 0x00}, 4},
      {"BSETA of 2", 0xCF, 2, 0x3002, 0x2000, 0, {0x5A, 0x5A, 0x00}, 2 + 4},
      {"BSETD of 2", 0xD0, 2, 0x3004, 0x2000, 0, {0x5A, 0xB7, 0x5A, 0xB7, 0x00}, 2 + 6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    board b;
    b.load(0x2000, {0xA1, 0xA2, 0xA3, 0xA4});
    set_reg(KONAMI_X, 0x3000);
    set_reg(KONAMI_Y, 0x2000);
    set_reg(KONAMI_U, r.u);
    // A and B differ so that BSETD shows its byte order, A at the lower address. BSETA uses the
    // 0x5A alone.
    set_d(0x5AB7);
    set_reg(KONAMI_CC, 0);
    b.code({r.op});
    EXPECT_EQ(step(), r.cycles);
    EXPECT_EQ(reg(KONAMI_X), r.x_after);
    EXPECT_EQ(reg(KONAMI_Y), r.y_after);
    EXPECT_EQ(reg(KONAMI_U), r.u_after);
    EXPECT_EQ(reg(KONAMI_CC), 0);
    for (size_t i = 0; i < r.at_0x3000.size(); ++i) EXPECT_EQ(b[static_cast<uint16_t>(0x3000 + i)], r.at_0x3000[i]) << i;
  }
}

// The first half runs without a callback and the second with one, so the order matters: lines_seen
// must still be empty before record_lines is installed. The instruction costs its 2 cycles even
// when nobody receives the byte.
TEST(KonamiInstructions, SetlnCallsTheLinesCallback) {
  board b;
  b.code({0x38, 0x1B});
  EXPECT_EQ(step(), 2);  // no callback: the byte is dropped
  EXPECT_TRUE(lines_seen.empty());

  set_lines_callback(&record_lines);
  b.code({0x38, 0x1B});
  step();
  // The extended form passes on the byte stored at the address, not the address itself, so 0xC3 is
  // what joins the earlier 0x1B in lines_seen.
  b[0x2000] = 0xC3;
  b.code({0x39, 0x07, 0x20, 0x00});
  EXPECT_EQ(step(), 2 + 2);
  EXPECT_EQ(lines_seen, (std::vector<int>{0x1B, 0xC3}));
}

// Only some ways of changing S count as loading it. LDS and LEAS set KONAMI_S_LOADED, while TFR
// and EXG write S without setting it, and STS merely stores it. The NMI entry depends on this bit,
// as NmiWaitsForTheProgramToLoadS shows.
TEST(KonamiInstructions, StackPointerLoadsArmTheNmi) {
  struct row {
    const char* name;
    std::vector<uint8_t> code;
    bool armed;
  };
  const row rows[] = {
      {"LDS #", {0x48, 0x80, 0x00}, true},
      {"LDS extended", {0x49, 0x07, 0x20, 0x00}, true},
      {"LEAS", {0x0B, 0x26}, true},
      {"STS", {0x5C, 0x07, 0x20, 0x00}, false},
      {"TFR to S", {0x3F, 0x42}, false},
      {"EXG with S", {0x3E, 0x24}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    board b;
    // The bytes are stored directly and PC is not set here, so this relies on a new board starting
    // at kCode.
    uint16_t at = kCode;
    for (uint8_t byte : r.code) b[at++] = byte;
    step();
    // wait_state also holds the wait bits, so the flag is masked out before it is compared.
    EXPECT_EQ((context().wait_state & KONAMI_S_LOADED) != 0, r.armed);
  }
}

}  // namespace

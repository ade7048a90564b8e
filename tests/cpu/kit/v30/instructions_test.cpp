// Instruction groups against results worked out by hand from NEC's V20/V30
// user's manual: every case runs a few instructions to a HALT and compares
// registers, the PSW flags it names and memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/cpu/kit/register_cases.h"
#include "tests/cpu/kit/v30/harness.h"

namespace {

using v30_test::CODE;
using v30_test::Machine;

// PSW flag bits.
constexpr uint16_t CY = 0x001, P = 0x004, AC = 0x010, Z = 0x040, S = 0x080, IE = 0x200, V = 0x800;
// The six arithmetic flags. A row that passes this as its mask also checks the flags it expects to
// be clear, while a narrower mask leaves the others out of the comparison.
constexpr uint16_t ALL = CY | P | AC | Z | S | V;

using Case = kit_test::RegisterCase;

// Runs each row on a fresh machine, so no register, flag or memory byte carries over from the row
// before. The row's code must run straight through to its end, because the PC is checked there.
void run_cases(cpu_info_fn info, const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m(info);
    std::vector<uint8_t> code = k.code;
    // The HALT opcode marks the end of the case. run_to_halt looks for it at the PC before each
    // step and stops without executing it.
    code.push_back(0xF4);
    m.load(CODE, code);
    kit_test::set_up_case(m, k);
    m.run_to_halt();
    // PC counts from PS 0040h and so equals the offset in the code. An instruction decoded with
    // the wrong length, or a trap taken by mistake, would leave it somewhere other than on the
    // appended HALT.
    EXPECT_EQ(m.reg(V30_PC), static_cast<int64_t>(code.size() - 1)) << "stopped early";
    kit_test::expect_case(m, k, V30_PSW);
  }
}

// Rows that start with F9h set CY by an instruction of their own, so the carry going in is known:
// ADDC gives 7FFFh + 0 + 1 = 8000h and SUBC gives 20h - 10h - 1 = 0Fh. P looks at the low byte
// alone, which is why the XOR result FF00h has P set but not Z.
TEST(V30Instructions, ArithmeticAndLogicSetNecFlags) {
  // The decimal adjustments work on the sum before them: 45h + 38h = 7Dh becomes 83h, and 30h -
  // 19h = 17h becomes 11h. The conversions carry 10h as their second byte yet work in tens: 41h is
  // 65 and splits into 06h and 05h, where base 16 would give 04h and 01h.
  run_cases(v30_info, {
      {"ADD AL,80h carries into zero", {0x04, 0x80}, {{V30_AW, 0x0080}}, {{V30_AW, 0x0000}}, ALL, CY | P | Z | V},
      {"SUB AW,1 borrows", {0x2D, 0x01, 0x00}, {{V30_AW, 0}}, {{V30_AW, 0xFFFF}}, ALL, CY | P | AC | S},
      {"ADDC overflows", {0xF9, 0x15, 0x00, 0x00}, {{V30_AW, 0x7FFF}}, {{V30_AW, 0x8000}}, ALL, P | AC | S | V},
      {"SUBC with borrow in", {0xF9, 0x1C, 0x10}, {{V30_AW, 0x0020}}, {{V30_AW, 0x000F}}, ALL, P | AC},
      {"AND clears CY and V", {0xF9, 0x25, 0x0F, 0x0F}, {{V30_AW, 0xF0F0}}, {{V30_AW, 0}}, ALL, P | Z},
      {"OR into memory", {0x08, 0x07}, {{V30_BW, 0x2000}, {V30_AW, 0x0081}}, {}, ALL, S, {{0x2000, 0x02}},
       {{0x2000, 0x83}}},
      {"CMP reg,mem leaves both", {0x3A, 0x07}, {{V30_BW, 0x2000}, {V30_AW, 0x0005}}, {{V30_AW, 0x0005}}, ALL,
       CY | P | S | AC, {{0x2000, 0x06}}},
      {"XOR group 83 sign-extends", {0x83, 0xF0, 0xFF}, {{V30_AW, 0x00FF}}, {{V30_AW, 0xFF00}}, ALL, P | S},
      {"INC keeps CY", {0xF9, 0x40}, {{V30_AW, 0x7FFF}}, {{V30_AW, 0x8000}}, ALL, CY | P | AC | S | V},
      {"DEC to zero", {0xFE, 0xC9}, {{V30_CW, 0x0001}}, {{V30_CW, 0}}, Z | S | V, Z},
      {"NEG", {0xF7, 0xDB}, {{V30_BW, 0x0001}}, {{V30_BW, 0xFFFF}}, ALL, CY | P | AC | S},
      {"ADJ4A", {0x04, 0x38, 0x27}, {{V30_AW, 0x0045}}, {{V30_AW, 0x0083}}, CY | AC, AC},
      {"ADJ4S", {0x2C, 0x19, 0x2F}, {{V30_AW, 0x0030}}, {{V30_AW, 0x0011}}, CY | AC, AC},
      {"ADJBA", {0x04, 0x09, 0x37}, {{V30_AW, 0x0009}}, {{V30_AW, 0x0108}}, CY | AC, CY | AC},
      {"CVTBD ignores its base byte", {0xD4, 0x10}, {{V30_AW, 0x0041}}, {{V30_AW, 0x0605}}, 0, 0},
      {"CVTDB", {0xD5, 0x10}, {{V30_AW, 0x0605}}, {{V30_AW, 0x0041}}, 0, 0},
  });
}

// CY holds the last bit moved out. For RORC by 2 with CY set, 01h first becomes 80h with CY 1,
// then C0h with CY 0. SHL by 16 pushes the 1 from bit 0 out last, so the word is 0 and CY is set.
// A count of 0 must leave the CY set by F9h alone.
TEST(V30Instructions, ShiftsAndRotatesByACount) {
  run_cases(v30_info, {
      {"SHL AW,CL", {0xD3, 0xE0}, {{V30_AW, 0x8001}, {V30_CW, 2}}, {{V30_AW, 0x0004}}, CY | P | Z | S | V, 0},
      {"SHL AL,1 out of bit 7", {0xD0, 0xE0}, {{V30_AW, 0x00C0}}, {{V30_AW, 0x0080}}, CY | S | V | Z, CY | S},
      {"SHR AL,1", {0xD0, 0xE8}, {{V30_AW, 0x0081}}, {{V30_AW, 0x0040}}, CY | P | Z | S | V, CY | V},
      {"SHRA AL,3", {0xC0, 0xF8, 0x03}, {{V30_AW, 0x0080}}, {{V30_AW, 0x00F0}}, CY | P | S | V, P | S},
      {"SHRA AL,9 fills with the sign", {0xC0, 0xF8, 0x09}, {{V30_AW, 0x0080}}, {{V30_AW, 0x00FF}}, CY, CY},
      {"ROL AW,4", {0xC1, 0xC0, 0x04}, {{V30_AW, 0x1234}}, {{V30_AW, 0x2341}}, CY | V, CY | V},
      {"ROR AL,1", {0xD0, 0xC8}, {{V30_AW, 0x0001}}, {{V30_AW, 0x0080}}, CY | V, CY | V},
      {"RORC AL,CL through CY", {0xF9, 0xD2, 0xD8}, {{V30_AW, 0x0001}, {V30_CW, 2}}, {{V30_AW, 0x00C0}}, CY | V, 0},
      {"ROLC AW,1", {0xD1, 0xD0}, {{V30_AW, 0x8000}}, {{V30_AW, 0x0000}}, CY | V, CY | V},
      {"a count of 0 changes no flag", {0xF9, 0xD2, 0xE0}, {{V30_AW, 0x0001}, {V30_CW, 0}}, {{V30_AW, 1}}, CY, CY},
      {"SHL by 16 clears the word", {0xD3, 0xE0}, {{V30_AW, 0x0001}, {V30_CW, 16}}, {{V30_AW, 0}}, CY | Z, CY | Z},
  });
}

// CY and V tell whether the upper half of the product matters. 10h * 100h fits in AW and clears
// them, and 40h * 4 = 100h spills into AH and sets them. For the signed -1 * 2 = FFFEh, AH is only
// the sign, so they stay clear. The immediate forms keep 16 bits: 123h * 100h leaves 2300h.
TEST(V30Instructions, MultiplyAndDivide) {
  // Byte division leaves the quotient in AL and the remainder in AH: 107h / 10h gives 10h and 7,
  // so AW is 0710h. Signed division rounds toward zero and the remainder takes the dividend's
  // sign: -7 / 2 gives -3 and -1, so AW is FFFDh.
  run_cases(v30_info, {
      {"MULU AW by BW", {0xF7, 0xE3}, {{V30_AW, 0x0010}, {V30_BW, 0x0100}}, {{V30_AW, 0x1000}, {V30_DW, 0}}, CY | V, 0},
      {"MULU AL by CL", {0xF6, 0xE1}, {{V30_AW, 0x0040}, {V30_CW, 4}}, {{V30_AW, 0x0100}}, CY | V, CY | V},
      {"MULU into DW", {0xF7, 0xE3}, {{V30_AW, 0xFFFF}, {V30_BW, 0xFFFF}}, {{V30_AW, 0x0001}, {V30_DW, 0xFFFE}}, CY | V,
       CY | V},
      {"MUL -1 * 2", {0xF6, 0xEB}, {{V30_AW, 0x00FF}, {V30_BW, 2}}, {{V30_AW, 0xFFFE}}, CY | V, 0},
      {"MUL word overflows", {0xF7, 0xEB}, {{V30_AW, 0x4000}, {V30_BW, 4}}, {{V30_AW, 0}, {V30_DW, 1}}, CY | V, CY | V},
      {"MUL reg,rm,imm8", {0x6B, 0xC3, 0xFD}, {{V30_BW, 5}}, {{V30_AW, 0xFFF1}}, CY | V, 0},
      {"MUL reg,rm,imm16", {0x69, 0xD3, 0x00, 0x01}, {{V30_BW, 0x0123}}, {{V30_DW, 0x2300}}, CY | V, CY | V},
      {"DIVU DW:AW by CW", {0xF7, 0xF1}, {{V30_DW, 1}, {V30_AW, 0}, {V30_CW, 3}}, {{V30_AW, 0x5555}, {V30_DW, 1}}},
      {"DIVU AW by BL", {0xF6, 0xF3}, {{V30_AW, 0x0107}, {V30_BW, 0x10}}, {{V30_AW, 0x0710}}},
      {"DIV -7 by 2", {0xF6, 0xFB}, {{V30_AW, 0xFFF9}, {V30_BW, 2}}, {{V30_AW, 0xFFFD}}},
      {"DIV word", {0xF7, 0xF9}, {{V30_DW, 0xFFFF}, {V30_AW, 0xFF00}, {V30_CW, 0x0010}}, {{V30_AW, 0xFFF0}, {V30_DW, 0}}},
  });
}

TEST(V30Instructions, DivideErrorTrapsThroughVectorZero) {
  // The quotient has to fit its half of the register: 200h / 1 is more than a byte holds, and
  // 10000h / 1 more than a signed word. A byte quotient of -128 traps as well, although a signed
  // byte could hold it.
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t aw, dw, bw;
  } cases[] = {
      {"DIVU by zero", {0xF6, 0xF3}, 0x0010, 0, 0},
      {"DIVU quotient too big", {0xF6, 0xF3}, 0x0200, 0, 0x0001},
      {"DIV word quotient too big", {0xF7, 0xFB}, 0x0000, 0x0001, 0x0001},
      {"DIV byte -128 does not fit", {0xF6, 0xFB}, 0xFF80, 0, 0x0001},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m(v30_info);
    m.vector(0, 0x0100, 0x0000);
    m.load(0x01000, {0xF4});
    std::vector<uint8_t> code = k.code;
    // No HALT follows the code here, because the trap should reach the one at 01000h. If the trap
    // were missed, execution would go on under PS 0040h, which the check of PS tells apart.
    m.load(CODE, code);
    m.set(V30_AW, k.aw);
    m.set(V30_DW, k.dw);
    m.set(V30_BW, k.bw);
    m.set(V30_PSW, 0xF202);  // IE set
    m.run_to_halt();
    EXPECT_EQ(m.reg(V30_PS), 0x0100);
    EXPECT_EQ(m.reg(V30_PC), 0);
    EXPECT_EQ(m.reg(V30_AW), k.aw);  // nothing stored
    EXPECT_EQ(m.peek16(0x7FFA), 2);  // the return address follows the instruction
    EXPECT_EQ(m.peek16(0x7FFC), CODE >> 4);
    // The saved PSW still has IE set while the live one has it cleared: the flags are pushed
    // before entry turns interrupts off, so a later RETI can restore them.
    EXPECT_EQ(m.peek16(0x7FFE) & IE, IE);
    EXPECT_EQ(m.reg(V30_PSW) & IE, 0);
  }
}

// Count and pointers move on for the element that ends the loop too. REPNE CMPM finds 33h as the
// third byte, so CW falls from 4 to 1 and IY ends at 3003h. REPC goes on through two borrows (1 -
// 2) and stops after 5 - 2, again three elements.
TEST(V30Instructions, BlockInstructionsWithRepeatsAndOverrides) {
  // In the plain move a fifth source byte lies behind the four to be copied, and the 0 expected at
  // 3004h catches a copy that runs one too far. The backward store starts with FDh, which sets the
  // direction flag, so IY goes from 3002h through 3000h to 2FFEh. The DS1 override reads 0100h *
  // 16 + 0010h = 01010h.
  run_cases(v30_info, {
      {"REP MOVBK", {0xF3, 0xA4}, {{V30_IX, 0x2000}, {V30_IY, 0x3000}, {V30_CW, 4}},
       {{V30_CW, 0}, {V30_IX, 0x2004}, {V30_IY, 0x3004}}, 0, 0,
       {{0x2000, 1}, {0x2001, 2}, {0x2002, 3}, {0x2003, 4}, {0x2004, 5}},
       {{0x3000, 1}, {0x3003, 4}, {0x3004, 0}}},
      {"REPNE CMPM stops on the match", {0xF2, 0xAE}, {{V30_AW, 0x33}, {V30_IY, 0x3000}, {V30_CW, 4}},
       {{V30_CW, 1}, {V30_IY, 0x3003}}, Z, Z, {{0x3000, 0x11}, {0x3001, 0x22}, {0x3002, 0x33}, {0x3003, 0x44}}},
      {"REPE CMPBK stops on a difference", {0xF3, 0xA6}, {{V30_IX, 0x2000}, {V30_IY, 0x3000}, {V30_CW, 5}},
       {{V30_CW, 3}, {V30_IX, 0x2002}}, Z | CY, CY, {{0x2000, 7}, {0x3000, 7}, {0x2001, 1}, {0x3001, 2}}},
      {"REPC CMPBK repeats while CY", {0x65, 0xA6}, {{V30_IX, 0x2000}, {V30_IY, 0x3000}, {V30_CW, 4}},
       {{V30_CW, 1}, {V30_IX, 0x2003}}, CY, 0,
       {{0x2000, 1}, {0x2001, 1}, {0x2002, 5}, {0x3000, 2}, {0x3001, 2}, {0x3002, 2}}},
      {"REPNC CMPM repeats while no CY", {0x64, 0xAE}, {{V30_AW, 0x05}, {V30_IY, 0x3000}, {V30_CW, 4}},
       {{V30_CW, 2}, {V30_IY, 0x3002}}, CY, CY, {{0x3000, 0x01}, {0x3001, 0x09}}},
      {"REP STM words backwards", {0xFD, 0xF3, 0xAB}, {{V30_AW, 0xBEEF}, {V30_IY, 0x3002}, {V30_CW, 2}},
       {{V30_IY, 0x2FFE}}, 0, 0, {}, {{0x3000, 0xEF}, {0x3001, 0xBE}, {0x3002, 0xEF}, {0x3003, 0xBE}}},
      {"LDM with a DS1 override", {0x26, 0xAC}, {{V30_DS1, 0x0100}, {V30_IX, 0x0010}}, {{V30_AW, 0x5A}, {V30_IX, 0x11}},
       0, 0, {{0x1010, 0x5A}}},
      {"REP with CW 0 does nothing", {0xF3, 0xA4}, {{V30_IX, 0x2000}, {V30_IY, 0x3000}, {V30_CW, 0}},
       {{V30_IX, 0x2000}}, 0, 0, {{0x2000, 9}}, {{0x3000, 0}}},
      {"OUTM to a port", {0x6E}, {{V30_IX, 0x2000}, {V30_DW, 0x0042}}, {{V30_IX, 0x2001}}, 0, 0, {{0x2000, 0x99}}},
  });
}

// A repeated block move cut by the end of a slice resumes at its prefix.
TEST(V30Instructions, RepeatResumesAcrossExecuteCalls) {
  Machine m(v30_info);
  // The values 1 to 100 are distinct and never 0, so a byte left out, or copied from the wrong
  // place, differs from what the check expects.
  for (int i = 0; i < 100; ++i) m.mem[0x2000 + i] = static_cast<uint8_t>(i + 1);
  // DS0 is already the default segment for the source, so the override changes no address. It
  // makes the prefix two bytes long, and a resume has to cope with both.
  m.load(CODE, {0x3E, 0xF3, 0xA4, 0xF4});  // DS0: REP MOVBK
  m.set(V30_IX, 0x2000);
  m.set(V30_IY, 0x3000);
  m.set(V30_CW, 100);
  m.set(V30_DS0, 0);
  int calls = 0;
  // PC 3 is the HALT behind the three instruction bytes. The limit on calls keeps a move that
  // makes no progress from hanging the test.
  while (m.reg(V30_PC) != 3 && calls < 1000) {
    m.run(30);
    ++calls;
  }
  // More than five calls proves that the slice of 30 clocks really cut the move, without which the
  // test would show nothing about resuming.
  EXPECT_GT(calls, 5);
  EXPECT_EQ(m.reg(V30_CW), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(m.mem[0x3000 + i], i + 1) << i;
}

// The XORs between PUSH R and POP R clear AW, BW and IX, so their old values can only come back
// from the stack. PUSH R stores eight words down from 7FFEh, with SP as the fifth at 7FF6h and IY
// as the last at 7FF0h. Bit 1 of PSW reads as 1, which turns F2D5h into F2D7h.
TEST(V30Instructions, StackAnd80186Additions) {
  // PREPARE 8,0 pushes BP at 7FFEh, points BP there and takes 8 bytes more, so SP is 7FF6h until
  // DISPOSE undoes it. With level 2 it also copies the word below the old frame, from 5FFEh to
  // 7FFCh, and then pushes the new frame pointer 7FFEh at 7FFAh, where SP stays.
  run_cases(v30_info, {
      {"PUSH R then POP R", {0x60, 0x31, 0xC0, 0x31, 0xDB, 0x31, 0xF6, 0x61},
       {{V30_AW, 0x1111}, {V30_BW, 0x4444}, {V30_IX, 0x7777}, {V30_IY, 0x8888}},
       {{V30_AW, 0x1111}, {V30_BW, 0x4444}, {V30_IX, 0x7777}, {V30_SP, 0x8000}}, 0, 0, {},
       {{0x7FF6, 0x00}, {0x7FF7, 0x80}, {0x7FF0, 0x88}}},  // the SP pushed is the one before PUSH R
      {"PUSH and POP of segment registers", {0x1E, 0x07}, {{V30_DS0, 0x1234}}, {{V30_DS1, 0x1234}}},
      {"PUSH imm8 sign-extends", {0x6A, 0xFF, 0x5B}, {}, {{V30_BW, 0xFFFF}}},
      {"PUSH imm16", {0x68, 0x34, 0x12, 0x5A}, {}, {{V30_DW, 0x1234}}},
      {"PUSH and POP PSW", {0x9C, 0x58}, {{V30_PSW, 0xF2D5}}, {{V30_AW, 0xF2D7}}},
      {"POP rm16", {0x68, 0xCD, 0xAB, 0x8F, 0x06, 0x00, 0x20}, {}, {}, 0, 0, {}, {{0x2000, 0xCD}, {0x2001, 0xAB}}},
      {"PREPARE and DISPOSE", {0xC8, 0x08, 0x00, 0x00, 0x89, 0xE0, 0xC9},
       {{V30_BP, 0x5555}}, {{V30_AW, 0x7FF6}, {V30_BP, 0x5555}, {V30_SP, 0x8000}}},
      {"PREPARE with level 2", {0xC8, 0x00, 0x00, 0x02}, {{V30_BP, 0x6000}}, {{V30_BP, 0x7FFE}, {V30_SP, 0x7FFA}},
       0, 0, {{0x5FFE, 0x21}, {0x5FFF, 0x43}}, {{0x7FFC, 0x21}, {0x7FFD, 0x43}, {0x7FFA, 0xFE}, {0x7FFB, 0x7F}}},
      {"SHL rm by imm8", {0xC0, 0x26, 0x00, 0x20, 0x03}, {}, {}, 0, 0, {{0x2000, 0x11}}, {{0x2000, 0x88}}},
      {"INM words", {0x6D}, {{V30_IY, 0x3000}, {V30_DW, 0x10}}, {{V30_IY, 0x3002}}, 0, 0, {}, {{0x3000, 0xFF}}},
  });
}

TEST(V30Instructions, CheckIndexTrapsOutOfBounds) {
  for (const auto& [value, traps] : std::vector<std::pair<uint16_t, bool>>{{5, false}, {10, false}, {11, true},
                                                                             {0xFFFF, true}}) {
    Machine m(v30_info);
    m.vector(5, 0x0100, 0);
    m.load(0x01000, {0xF4});
    // Lower bound first, then the upper one. Both belong to the permitted range, so 10 passes and
    // 11 traps through vector 5.
    m.poke16(0x2000, 0);
    m.poke16(0x2002, 10);
    m.load(CODE, {0x62, 0x06, 0x00, 0x20, 0xF4});  // CHKIND AW,[2000h]
    m.set(V30_AW, value);
    m.run_to_halt();
    // Both outcomes end on a HALT, so PS is what separates them: 0100h in the handler, 0040h when
    // execution simply went on.
    EXPECT_EQ(m.reg(V30_PS), traps ? 0x0100 : 0x0040) << value;
  }
}

// TEST1 sets Z when the bit is 0 and clears CY, which is why one row sets CY beforehand. With AL =
// 04h, bit 2 gives Z clear and bit 3 gives Z set. For a byte operand bit number 0Ah is taken as 2.
// The last row ends with CY set and then inverted, hence 0.
TEST(V30Instructions, BitInstructions) {
  run_cases(v30_info, {
      {"TEST1 AL,CL on a set bit", {0x0F, 0x10, 0xC0}, {{V30_AW, 0x04}, {V30_CW, 2}}, {}, Z | CY | V, 0},
      {"TEST1 AL,CL on a clear bit", {0xF9, 0x0F, 0x10, 0xC0}, {{V30_AW, 0x04}, {V30_CW, 3}}, {}, Z | CY | V, Z},
      {"TEST1 takes the bit modulo 8", {0x0F, 0x18, 0xC0, 0x0A}, {{V30_AW, 0x04}}, {}, Z, 0},
      {"SET1 AW,15", {0x0F, 0x1D, 0xC0, 0x0F}, {{V30_AW, 0x0001}}, {{V30_AW, 0x8001}}},
      {"CLR1 memory byte,CL", {0x0F, 0x12, 0x06, 0x00, 0x20}, {{V30_CW, 7}}, {}, 0, 0, {{0x2000, 0xFF}}, {{0x2000, 0x7F}}},
      {"NOT1 BW,CL", {0x0F, 0x17, 0xC3}, {{V30_BW, 0x0F00}, {V30_CW, 8}}, {{V30_BW, 0x0E00}}},
      {"NOT1 CY, CLR1 CY, SET1 CY", {0xF5, 0xF8, 0xF9, 0xF5}, {}, {}, CY, 0},
  });
}

// CW counts digits, two to a byte with the lowest byte first, so four digits take two bytes. In
// 1299 + 0001 the first byte 99h + 01h gives 00h and a carry, and the second 12h + 1 gives 13h. IX
// points at the operand and IY at the number that is changed.
TEST(V30Instructions, BcdStrings) {
  // The nibble rotations pass through the low half of AL and leave its high half alone. ROL4 with
  // AL = F7h and memory 34h moves the 7 in at the bottom and the 3 out at the top, giving 47h in
  // memory and F3h in AL.
  run_cases(v30_info, {
      {"ADD4S 1299 + 0001", {0x0F, 0x20}, {{V30_CW, 4}, {V30_IX, 0x2000}, {V30_IY, 0x3000}}, {}, CY | Z, 0,
       {{0x2000, 0x99}, {0x2001, 0x12}, {0x3000, 0x01}, {0x3001, 0x00}}, {{0x3000, 0x00}, {0x3001, 0x13}}},
      {"ADD4S 9999 + 0001 carries to zero", {0x0F, 0x20}, {{V30_CW, 4}, {V30_IX, 0x2000}, {V30_IY, 0x3000}}, {},
       CY | Z, CY | Z, {{0x2000, 0x99}, {0x2001, 0x99}, {0x3000, 0x01}}, {{0x3000, 0x00}, {0x3001, 0x00}}},
      {"SUB4S 0100 - 0001", {0x0F, 0x22}, {{V30_CW, 4}, {V30_IX, 0x2000}, {V30_IY, 0x3000}}, {}, CY | Z, 0,
       {{0x2000, 0x01}, {0x3001, 0x01}}, {{0x3000, 0x99}, {0x3001, 0x00}}},
      {"SUB4S borrows out", {0x0F, 0x22}, {{V30_CW, 2}, {V30_IX, 0x2000}, {V30_IY, 0x3000}}, {}, CY, CY,
       {{0x2000, 0x01}}, {{0x3000, 0x99}}},
      {"CMP4S stores nothing", {0x0F, 0x26}, {{V30_CW, 3}, {V30_IX, 0x2000}, {V30_IY, 0x3000}}, {}, CY | Z, Z,
       {{0x2000, 0x45}, {0x2001, 0x03}, {0x3000, 0x45}, {0x3001, 0x03}}, {{0x3000, 0x45}}},
      {"ROL4", {0x0F, 0x28, 0xC3}, {{V30_AW, 0x0A}, {V30_BW, 0x12}}, {{V30_AW, 0x01}, {V30_BW, 0x2A}}},
      {"ROR4", {0x0F, 0x2A, 0xC3}, {{V30_AW, 0x0A}, {V30_BW, 0x12}}, {{V30_AW, 0x02}, {V30_BW, 0xA1}}},
      {"ROL4 memory", {0x0F, 0x28, 0x06, 0x00, 0x20}, {{V30_AW, 0xF7}}, {{V30_AW, 0xF3}}, 0, 0, {{0x2000, 0x34}},
       {{0x2000, 0x47}}},
  });
}

// The length operand holds the number of bits less one, so DL = 3 means four bits. The bit offset
// then moves on by the length, and passing 16 steps the pointer by a word: offset 12 plus 8 bits
// is 20, which leaves offset 4 and IY 2 higher.
TEST(V30Instructions, BitFields) {
  // In the last row 12 bits start at bit 8 of 1200h: 12h comes from that word and the low nibble
  // Bh of the next one goes above it, giving 0B12h.
  run_cases(v30_info, {
      {"INS CL,DL", {0x0F, 0x31, 0xD1}, {{V30_AW, 0x000F}, {V30_CW, 4}, {V30_DW, 3}, {V30_IY, 0x3000}},
       {{V30_CW, 8}, {V30_IY, 0x3000}}, 0, 0, {}, {{0x3000, 0xF0}, {0x3001, 0x00}}},
      {"INS across a word", {0x0F, 0x39, 0xC1, 0x07}, {{V30_AW, 0x00FF}, {V30_CW, 12}, {V30_IY, 0x3000}},
       {{V30_CW, 4}, {V30_IY, 0x3002}}, 0, 0, {}, {{0x3001, 0xF0}, {0x3002, 0x0F}}},
      {"EXT CL,7", {0x0F, 0x3B, 0xC1, 0x07}, {{V30_CW, 4}, {V30_IX, 0x2000}}, {{V30_AW, 0x23}, {V30_CW, 12}}, 0, 0,
       {{0x2000, 0x34}, {0x2001, 0x12}}},
      {"EXT CL,DL moves IX on", {0x0F, 0x33, 0xD1}, {{V30_CW, 8}, {V30_DW, 11}, {V30_IX, 0x2000}},
       {{V30_AW, 0x0B12}, {V30_CW, 4}, {V30_IX, 0x2002}}, 0, 0, {{0x2001, 0x12}, {0x2002, 0xAB}}},
  });
}

// Interrupt entry pushes PSW, PS and PC and clears IE and BRK.
TEST(V30Instructions, SoftwareInterruptsEnterThroughTheVectorTable) {
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    int vector;
    uint16_t psw;
  } cases[] = {
      {"BRK 40h", {0xCD, 0x40}, 0x40, 0xF202},
      {"BRK 3", {0xCC}, 3, 0xF282},
      {"BRKV with V", {0xCE}, 4, 0xFA02},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m(v30_info);
    m.vector(k.vector, 0x0200, 0x0010);
    m.load(0x02010, {0xF4});
    m.load(CODE, k.code);
    m.set(V30_PSW, k.psw);
    m.set(V30_BP, 0x1234);
    // One step is enough and stops at the handler's first address, before anything there can
    // change the stack or the flags.
    m.step();
    EXPECT_EQ(m.reg(V30_PS), 0x0200);
    EXPECT_EQ(m.reg(V30_PC), 0x0010);
    // The return address is the offset behind the instruction: 2 for BRK with its vector byte, 1
    // for the one-byte forms.
    EXPECT_EQ(m.peek16(0x7FFA), k.code.size());
    EXPECT_EQ(m.peek16(0x7FFC), 0x0040);
    EXPECT_EQ(m.peek16(0x7FFE), k.psw);
    EXPECT_EQ(m.reg(V30_PSW) & 0x0300, 0);  // IE and BRK cleared
  }
  Machine m(v30_info);
  m.load(CODE, {0xCE, 0xF4});  // BRKV without V: no operation
  m.run_to_halt();
  EXPECT_EQ(m.reg(V30_PC), 1);
}

TEST(V30Instructions, RetiRestoresPswAndReturns) {
  Machine m(v30_info);
  m.vector(0x20, 0x0200, 0);
  m.load(0x02000, {0xB0, 0x77, 0xCF});  // MOV AL,77h; RETI
  // The code sets IE before the BRK, and entry clears it, so finding it set at the end shows that
  // RETI took it from the stack. SP back at 8000h means all three pushed words were removed.
  m.load(CODE, {0xFB, 0xCD, 0x20, 0xF4});
  m.run_to_halt();
  EXPECT_EQ(m.reg(V30_PC), 3);
  EXPECT_EQ(m.reg(V30_AW) & 0xFF, 0x77);
  EXPECT_EQ(m.reg(V30_PSW) & IE, IE);
  EXPECT_EQ(m.reg(V30_SP), 0x8000);
}

// BRKEM runs 8080 code; CALLN calls a native routine whose RETI comes back to
// the 8080 code; RETEM returns to native mode.
TEST(V30Instructions, EmulationModeRunsThe8080Set) {
  Machine m(v30_info);
  m.vector(0x40, 0x0500, 0x0000);
  m.vector(0x41, 0x0600, 0x0000);
  m.load(0x05000, {0x3E, 0x42,        // MVI A,42h
                   0x06, 0x07,        // MVI B,07h
                   0x80,              // ADD B
                   0x21, 0x00, 0x20,  // LXI H,2000h
                   0x77,              // MOV M,A
                   0xED, 0xED, 0x41,  // CALLN 41h
                   0x3C,              // INR A
                   0xED, 0xFD});      // RETEM
  m.load(0x06000, {0xB3, 0x55,        // MOV BL,55h (L)
                   0xCF});            // RETI
  m.load(CODE, {0x0F, 0xFF, 0x40, 0xF4});  // BRKEM 40h
  // The 8080 code reaches memory through DS0, so with 0 there MOV M,A writes to 02000h, the
  // address held in HL.
  m.set(V30_DS0, 0);
  m.step();
  EXPECT_EQ(m.reg(V30_PS), 0x0500);
  EXPECT_EQ(m.reg(V30_PSW) >> 15, 0);  // MD: 8080 mode
  m.run_to_halt();
  EXPECT_EQ(m.reg(V30_PC), 3);
  // A lives in AL, B in CH and HL in BW. 42h + 07h is 49h, stored in memory before INR A makes it
  // 4Ah. The native routine changes BL, which the 8080 code sees as L, so BW ends as 2055h.
  EXPECT_EQ(m.reg(V30_AW) & 0xFF, 0x4A);
  EXPECT_EQ(m.reg(V30_CW) >> 8, 0x07);
  EXPECT_EQ(m.reg(V30_BW), 0x2055);
  EXPECT_EQ(m.mem[0x2000], 0x49);
  EXPECT_EQ(m.reg(V30_PSW) >> 15, 1);
  // An unchanged SP shows that the frames pushed by BRKEM and by CALLN were both taken off again.
  EXPECT_EQ(m.reg(V30_SP), 0x8000);
}

// Clock counts per variant: a register move, a word load from memory (four
// more clocks on the 8-bit bus of the V20 and V25) and a taken branch.
TEST(V30Instructions, ClockCountsPerVariant) {
  const struct {
    const char* name;
    cpu_info_fn info;
    int mov_reg, mov_mem, jump;
  } cases[] = {
      {"V20", v20_info, 2, 15, 14}, {"V30", v30_info, 2, 11, 14}, {"V33", v33_info, 1, 6, 9},
      {"V25", v25_info, 2, 15, 14}, {"V35", v35_info, 2, 11, 14},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Machine m(k.info);
    m.load(CODE, {0x89, 0xD8, 0x8B, 0x07, 0x74, 0x00});  // MOV AW,BW; MOV AW,[BW]; BE $+2
    // Neither MOV touches the flags, so the Z set here still holds at the branch. Its displacement
    // is 0, so a taken branch and one not taken reach the same address, and only the clock count
    // tells them apart.
    m.set(V30_PSW, 0x8042);  // Z (MD set: native mode; bank 0 on the V25)
    // An even address, so that the 16-bit bus variants read the word in a single access.
    m.set(V30_BW, 0x2000);
    EXPECT_EQ(m.step(), k.mov_reg);
    EXPECT_EQ(m.step(), k.mov_mem);
    EXPECT_EQ(m.step(), k.jump);
  }
}

}  // namespace

// Arithmetic, logic, multiply and divide, shifts and rotates, double
// shifts, bit tests and scans, MOVZX/MOVSX, SETcc and Jcc: results and
// every defined flag from Intel's 80386 instruction reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpu/kit/ia32/ia32_host.h"

namespace {

using namespace ia32_test;

// Drives single instructions through the IA-32 core and compares registers, memory and flags with
// rows of expected values. Most tests go through run1, which loads the code, sets four registers
// and the arithmetic flags, steps once and returns the same set. The divide and memory bit tests
// set up the machine themselves, because they need an interrupt vector or a data cell. All of them
// work on the one global register block, so the inputs have to be set before each step. Code runs
// with 16-bit defaults, and a 66 prefix selects 32-bit operands.
IA32State& S = ia32_state;

// Serves as both input and output of run1. Rows fill it by position, so the order eax, ebx, ecx,
// edx, flags matters.
struct Regs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  uint32_t flags = 0;
};

// One instruction at 1000:0000 with the given registers and arithmetic flags.
Regs run1(machine& m, const std::vector<uint8_t>& code, const Regs& in) {
  m.code(code);
  S.eax = in.eax;
  S.ebx = in.ebx;
  S.ecx = in.ecx;
  S.edx = in.edx;
  // Assigned rather than ORed, so that no flag survives from an earlier step. The 2 is the FLAGS
  // bit that always reads 1.
  S.eflags = 2 | in.flags;
  machine::step();
  // The mask drops that fixed bit and the control flags, so callers can compare with plain sums of
  // arithmetic flags.
  return {S.eax, S.ebx, S.ecx, S.edx, S.eflags & kArith};
}

constexpr uint32_t CF = IA32_CF, PF = IA32_PF, AF = IA32_AF, ZF = IA32_ZF, SF = IA32_SF, OF = IA32_OF;

TEST(IA32Alu, AddSubAndLogicAtEveryWidth) {
  // Operation on AL/AX/EAX with BL/BX/EBX: opcode op*8 + 0 (byte) or + 1.
  struct Case {
    const char* name;
    // The operation number as it stands in opcode bits 3-5: 0 ADD, 1 OR, 2 ADC, 3 SBB, 4 AND, 5
    // SUB, 6 XOR, 7 CMP.
    int op;
    int width;
    // carry_in holds the CF bit itself, since it goes into the flags unchanged.
    uint32_t a, b, carry_in;
    uint32_t result, flags;
  };
  // In the first row 7F + 01 = 80: two positive bytes give a negative one (OF, SF), the low digit
  // carries (AF), and 80 has a single bit set, so PF stays clear. The CMP row expects its first
  // operand back, because CMP writes no result.
  const Case cases[] = {
      {"add8 overflow", 0, 8, 0x7F, 0x01, 0, 0x80, OF | SF | AF},
      {"add8 carry", 0, 8, 0xFF, 0x01, 0, 0x00, CF | ZF | AF | PF},
      {"add16 carry+overflow", 0, 16, 0x8000, 0x8000, 0, 0x0000, CF | OF | ZF | PF},
      {"add32 overflow", 0, 32, 0x7FFFFFFF, 1, 0, 0x80000000, OF | SF | AF | PF},
      {"add32 carry", 0, 32, 0xFFFFFFFF, 1, 0, 0, CF | ZF | AF | PF},
      {"adc32 carry in", 2, 32, 0xFFFFFFFF, 0, CF, 0, CF | ZF | AF | PF},
      {"adc16 overflow", 2, 16, 0x7FFF, 0, CF, 0x8000, OF | SF | AF | PF},
      {"sub8 overflow", 5, 8, 0x80, 0x01, 0, 0x7F, OF | AF},
      {"sub32 borrow", 5, 32, 0, 1, 0, 0xFFFFFFFF, CF | SF | AF | PF},
      {"sbb16 borrow in", 3, 16, 0, 0, CF, 0xFFFF, CF | SF | AF | PF},
      {"sbb32 overflow", 3, 32, 0x80000000, 0, CF, 0x7FFFFFFF, OF | AF | PF},
      {"cmp32 equal", 7, 32, 5, 5, 0, 5, ZF | PF},
      {"and32", 4, 32, 0xF0F0F0F0, 0xFF00FF00, CF, 0xF000F000, SF | PF},
      {"or16 zero", 1, 16, 0, 0, CF, 0, ZF | PF},
      {"xor8", 6, 8, 0x55, 0xAA, 0, 0xFF, SF | PF},
  };
  for (const Case& c : cases) {
    machine m;
    std::vector<uint8_t> code;
    if (c.width == 32) code.push_back(0x66);
    // The even opcode is the byte form and the odd one the word or dword form: SUB at 16 bits is 5
    // * 8 + 1 = 29h.
    code.push_back(static_cast<uint8_t>(c.op * 8 + (c.width == 8 ? 0 : 1)));
    code.push_back(0xD8);  // ModR/M: r/m = AL/AX/EAX, reg = BL/BX/EBX
    // For 8 and 16 bits the upper half of EAX is filled with ABCD, to show that a narrow operation
    // leaves it alone. Width 32 is handled apart because shifting a 32-bit value by 32 is
    // undefined in C++.
    const uint32_t high = c.width == 32 ? 0 : 0xABCD0000 & ~((1u << c.width) - 1);
    const Regs r = run1(m, code, {high | c.a, c.b, 0, 0, c.carry_in});
    const uint32_t mask = c.width == 32 ? 0xFFFFFFFF : (1u << c.width) - 1;
    EXPECT_EQ(r.eax & mask, c.result) << c.name;
    EXPECT_EQ(r.eax & ~mask, high & ~mask) << c.name << ": the rest of EAX stays";
    // AND, OR and XOR leave AF undefined.
    const uint32_t defined = (c.op == 1 || c.op == 4 || c.op == 6) ? kArith & ~AF : kArith;
    EXPECT_EQ(r.flags & defined, c.flags) << c.name;
  }
}

TEST(IA32Alu, IncDecNegAndImmediateForms) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t eax, flags_in;
    uint32_t result, flags;
  };
  // INC and DEC leave CF as it was, and NOT touches no flag. NEG sets CF for a nonzero operand;
  // negating 80 (-128) overflows and gives 80 again. DEC of 8000 borrows from a zero low digit,
  // hence AF, and the low byte FF has an even number of ones, hence PF.
  const Case cases[] = {
      {"inc eax keeps CF", {0x66, 0x40}, 0x7FFFFFFF, CF, 0x80000000, CF | OF | SF | AF | PF},
      {"dec ax", {0x48}, 0x8000, 0, 0x7FFF, OF | AF | PF},
      {"neg eax of 0", {0x66, 0xF7, 0xD8}, 0, CF, 0, ZF | PF},
      {"neg al of 80", {0xF6, 0xD8}, 0x80, 0, 0x80, CF | OF | SF},
      {"not eax", {0x66, 0xF7, 0xD0}, 0x0F0F0F0F, CF | ZF, 0xF0F0F0F0, CF | ZF},
      {"add eax,imm8 sign-extended", {0x66, 0x83, 0xC0, 0xFF}, 1, 0, 0, CF | ZF | AF | PF},
      {"sub eax,imm32", {0x66, 0x2D, 0x00, 0x00, 0x01, 0x00}, 0x10000, 0, 0, ZF | PF},
      {"cmp ax,imm16", {0x3D, 0x01, 0x00}, 0, 0, 0, CF | SF | AF | PF},
  };
  for (const Case& c : cases) {
    machine m;
    const Regs r = run1(m, c.code, {c.eax, 0, 0, 0, c.flags_in});
    EXPECT_EQ(r.eax, c.result) << c.name;
    EXPECT_EQ(r.flags, c.flags) << c.name;
  }
}

TEST(IA32Alu, MultiplyAt32BitsInAllForms) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t eax, ebx;
    uint32_t out_eax, out_edx;
    // Set when the upper half of the product carries information: for MUL when it is not zero, for
    // IMUL when it is not just the sign of the lower half.
    bool carry;  // CF = OF
  };
  // 40000000 * 2 = 80000000 leaves EDX at 0, yet the lower half read as signed is negative, so
  // IMUL reports a carry. For -2 * 3 = -6 EDX is all ones, which is plain sign extension, so there
  // is none.
  const Case cases[] = {
      {"mul wide", {0x66, 0xF7, 0xE3}, 0x80000000, 4, 0, 2, true},
      {"mul narrow", {0x66, 0xF7, 0xE3}, 0x10000, 0x10, 0x100000, 0, false},
      {"imul one operand negative", {0x66, 0xF7, 0xEB}, 0xFFFFFFFE, 3, 0xFFFFFFFA, 0xFFFFFFFF, false},
      {"imul one operand 2^31", {0x66, 0xF7, 0xEB}, 0x40000000, 2, 0x80000000, 0, true},
      {"imul r,r/m truncates", {0x66, 0x0F, 0xAF, 0xC3}, 0x10000, 0x10000, 0, 0x5555, true},
      {"imul r,r/m,imm8", {0x66, 0x6B, 0xC3, 0xFD}, 0, 7, 0xFFFFFFEB, 0x5555, false},
      {"imul r,r/m,imm32", {0x66, 0x69, 0xC3, 0x00, 0x00, 0x01, 0x00}, 0, 0x10000, 0, 0x5555, true},
      {"mul bl", {0xF6, 0xE3}, 0x80, 0x02, 0x0100, 0x5555, true},
      {"imul bx", {0xF7, 0xEB}, 0xFFFF, 0xFFFF, 0x0001, 0x0000, false},
  };
  for (const Case& c : cases) {
    machine m;
    // EDX starts as 5555 so that the forms without a wide result can be seen to leave it alone.
    const Regs r = run1(m, c.code, {c.eax, c.ebx, 0, 0x5555, 0});
    EXPECT_EQ(r.eax, c.out_eax) << c.name;
    EXPECT_EQ(r.edx, c.out_edx) << c.name;
    // The other arithmetic flags are undefined after a multiply and are not compared.
    EXPECT_EQ(r.flags & (CF | OF), c.carry ? CF | OF : 0u) << c.name;
  }
}

TEST(IA32Alu, DivideAndItsDivideErrors) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t edx, eax, ebx;
    bool fault;
    uint32_t quotient, remainder;
  };
  // EDX:EAX is the dividend: 1:00000005 / 10h gives 10000000h, remainder 5. IDIV rounds toward
  // zero, so -7 / 2 gives -3, remainder -1. A quotient that does not fit raises the same error as
  // a zero divisor: 10h:0 / 10h is 2^32, one more than EAX can hold.
  const Case cases[] = {
      {"div", {0x66, 0xF7, 0xF3}, 1, 5, 0x10, false, 0x10000000, 5},
      {"div by zero", {0x66, 0xF7, 0xF3}, 0, 5, 0, true, 0, 0},
      {"div quotient too wide", {0x66, 0xF7, 0xF3}, 0x10, 0, 0x10, true, 0, 0},
      {"idiv negative", {0x66, 0xF7, 0xFB}, 0xFFFFFFFF, 0xFFFFFFF9, 2, false, 0xFFFFFFFD, 0xFFFFFFFF},
      {"idiv quotient 2^31", {0x66, 0xF7, 0xFB}, 0, 0x80000000, 1, true, 0, 0},
      {"idiv most negative by -1", {0x66, 0xF7, 0xFB}, 0x80000000, 0, 0xFFFFFFFF, true, 0, 0},
      {"idiv by zero", {0x66, 0xF7, 0xFB}, 0, 1, 0, true, 0, 0},
      {"div bl", {0xF6, 0xF3}, 0, 0x0105, 0x10, false, 0x10 | 5 << 8, 0},
  };
  for (const Case& c : cases) {
    machine m;
    // Vector 0 is the divide error; the handler address 5000:0040 shows that the fault was taken.
    m.vector(0, 0x5000, 0x0040);
    // A prefix before the code: the fault returns to the first prefix.
    std::vector<uint8_t> code = {0x3E};
    code.insert(code.end(), c.code.begin(), c.code.end());
    m.code(code);
    S.edx = c.edx;
    S.eax = c.eax;
    S.ebx = c.ebx;
    machine::step();
    if (c.fault) {
      EXPECT_EQ(S.cs, 0x5000) << c.name;
      EXPECT_EQ(S.eip, 0x40u) << c.name;
      // The return IP is pushed last and so lies on top. It must be 0, the prefix, and not 1, the
      // opcode after it.
      EXPECT_EQ(m.stack_word(0), 0) << c.name << ": returns to the instruction";
      // The dividend must survive the fault, so that a handler can restart the instruction.
      EXPECT_EQ(S.eax, c.eax) << c.name;
      EXPECT_EQ(S.edx, c.edx) << c.name;
    } else if (c.code.size() == 2) {
      // The byte form returns both parts in AX, remainder in AH: 0105 / 10 gives 0510. The
      // remainder column is not used for it.
      EXPECT_EQ(S.eax & 0xFFFF, c.quotient) << c.name;
    } else {
      EXPECT_EQ(S.eax, c.quotient) << c.name;
      EXPECT_EQ(S.edx, c.remainder) << c.name;
    }
  }
}

TEST(IA32Alu, ShiftsAndRotatesWithCounts0_1_31_32) {
  // <op> EAX,CL: 66 D3 /n. OF is checked for a count of 1 only.
  struct Case {
    const char* name;
    int n;
    uint32_t eax;
    uint8_t count;
    // ORed into the flags as it stands; CF is bit 0, so 1 sets it.
    uint32_t cf_in;
    uint32_t result;
    bool cf, of;
  };
  // RCL and RCR turn 33 bits, CF being the top one. RCL by 31 equals a turn right by 2: with EAX =
  // 1 and CF = 1, bit 0 moves to bit 31 and CF to bit 30, which gives C0000000 and CF clear.
  const Case cases[] = {
      {"shl 1", 4, 0x80000001, 1, 0, 0x00000002, true, true},
      {"shl 31", 4, 0x00000003, 31, 0, 0x80000000, true, false},
      {"shr 1", 5, 0x80000001, 1, 0, 0x40000000, true, true},
      {"shr 31", 5, 0x80000000, 31, 1, 0x00000001, false, false},
      {"sar 1", 7, 0x80000000, 1, 1, 0xC0000000, false, false},
      {"sar 31", 7, 0x80000000, 31, 0, 0xFFFFFFFF, false, false},
      {"rol 1", 0, 0x80000001, 1, 0, 0x00000003, true, true},
      {"rol 31", 0, 0x80000001, 31, 1, 0xC0000000, false, false},
      {"ror 1", 1, 0x00000001, 1, 0, 0x80000000, true, true},
      {"ror 31", 1, 0x00000003, 31, 1, 0x00000006, false, false},
      {"rcl 1", 2, 0x80000000, 1, 0, 0x00000000, true, true},
      {"rcl 31", 2, 0x00000001, 31, 1, 0xC0000000, false, false},
      {"rcr 1", 3, 0x00000000, 1, 1, 0x80000000, false, true},
      {"rcr 31", 3, 0x00000001, 31, 0, 0x00000004, false, false},
  };
  for (const Case& c : cases) {
    machine m;
    // C0 selects the register form on EAX, and n goes into the reg field: SAR, n = 7, gives F8.
    const Regs r = run1(m, {0x66, 0xD3, static_cast<uint8_t>(0xC0 | c.n << 3)}, {c.eax, 0, c.count, 0, c.cf_in});
    EXPECT_EQ(r.eax, c.result) << c.name;
    EXPECT_EQ(r.flags & CF, c.cf ? CF : 0u) << c.name;
    if (c.count == 1) {
      EXPECT_EQ(r.flags & OF, c.of ? OF : 0u) << c.name;
    }
    // From 4 up the operations are shifts, which set ZF and SF from the result. Rotates do not set
    // them, so they are left out.
    if (c.n >= 4) {
      EXPECT_EQ(r.flags & (ZF | SF), (r.eax == 0 ? ZF : 0) | (r.eax >> 31 ? SF : 0)) << c.name;
    }
  }
  // Counts 0 and 32 (masked to 0) change neither the operand nor a flag.
  for (int n = 0; n < 8; ++n) {
    for (uint8_t count : {0, 32}) {
      machine m;
      // ZF is set although 81 is not zero, so a core that recomputed the flags for an empty shift
      // would be caught.
      const Regs r = run1(m, {0x66, 0xD3, static_cast<uint8_t>(0xC0 | n << 3)}, {0x81, 0, count, 0, CF | OF | ZF});
      EXPECT_EQ(r.eax, 0x81u) << n;
      EXPECT_EQ(r.flags, CF | OF | ZF) << n;
    }
  }
}

TEST(IA32Alu, ShortShiftsAndImmediateCounts) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t eax, ecx, cf_in;
    uint32_t result;
    bool cf;
  };
  // A turn by 8 brings AL back to 81 but still sets CF from the last bit moved, while RCL on AX
  // has 17 bits and restores both AX and CF after 17 steps. A count of 36 is cut to five bits, 4:
  // 18h >> 4 = 1, and the last bit out is a 1.
  const Case cases[] = {
      {"rol al,8 keeps the value", {0xD2, 0xC0}, 0x81, 8, 0, 0x81, true},
      {"rcl ax,17 is a full turn", {0xD3, 0xD0}, 0x8001, 17, 1, 0x8001, true},
      {"shl al,1 (D0)", {0xD0, 0xE0}, 0xC0, 0, 0, 0x80, true},
      {"sar ax,imm 4 (C1)", {0xC1, 0xF8, 0x04}, 0x8010, 0, 0, 0xF801, false},
      {"shr eax,imm 36 masks to 4", {0x66, 0xC1, 0xE8, 0x24}, 0x18, 0, 0, 0x1, true},
  };
  for (const Case& c : cases) {
    machine m;
    const Regs r = run1(m, c.code, {c.eax, 0, c.ecx, 0, c.cf_in});
    EXPECT_EQ(r.eax & 0xFFFF, c.result) << c.name;
    EXPECT_EQ(r.flags & CF, c.cf ? CF : 0u) << c.name;
  }
}

TEST(IA32Alu, ShldAndShrd) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t eax, ebx, ecx;
    uint32_t result;
    uint32_t flags;  // CF and OF
  };
  // In the first row the top digit of EBX, 9, moves in from the right, giving 23456789, and the
  // last bit out of EAX is a 1. SHRD by 31 leaves bit 31 of EAX in bit 0 and puts bit 0 of EBX in
  // bit 1, which makes 3.
  const Case cases[] = {
      {"shld eax,ebx,4", {0x66, 0x0F, 0xA4, 0xD8, 0x04}, 0x12345678, 0x9ABCDEF0, 0, 0x23456789, CF},
      {"shrd eax,ebx,4", {0x66, 0x0F, 0xAC, 0xD8, 0x04}, 0x12345678, 0x9ABCDEF1, 0, 0x11234567, CF},
      {"shld ax,bx,cl=8", {0x0F, 0xA5, 0xD8}, 0x1234, 0x5678, 8, 0x3456, 0},
      {"shld eax,ebx,1 sign change", {0x66, 0x0F, 0xA4, 0xD8, 0x01}, 0x40000000, 0, 0, 0x80000000, OF},
      {"shrd eax,ebx,cl=31", {0x66, 0x0F, 0xAD, 0xD8}, 0x80000000, 0x00000001, 31, 0x00000003, 0},
      {"shld count 32 does nothing", {0x66, 0x0F, 0xA5, 0xD8}, 0x12345678, 0xFFFFFFFF, 32, 0x12345678, CF},
  };
  for (const Case& c : cases) {
    machine m;
    // CF goes in set, so a row that expects 0 proves it was cleared, and the count of 32 proves it
    // was kept.
    const Regs r = run1(m, c.code, {c.eax, c.ebx, c.ecx, 0, CF});
    const uint32_t mask = c.code[0] == 0x66 ? 0xFFFFFFFF : 0xFFFF;
    EXPECT_EQ(r.eax & mask, c.result) << c.name;
    EXPECT_EQ(r.flags & CF, c.flags & CF) << c.name;
    // OF is defined for a count of 1 (and for the sign change row).
    if (std::string(c.name).find("sign") != std::string::npos) {
      EXPECT_EQ(r.flags & OF, OF) << c.name;
    }
  }
}

TEST(IA32Alu, BitTestsWithRegisterAndMemoryOffsets) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    // Against memory a register offset is signed and moves the address. With words, 17 means one
    // word up, 12h, bit 1; with dwords, -1 means one dword down, 0Ch, bit 31, and 35 means 14h,
    // bit 3. An immediate offset only wraps: 17 on a word is bit 1 of the cell at 10h.
    uint32_t ecx;
    uint32_t cell, before;  // data offset of the dword that changes, its value
    uint32_t after;
    // The value of the bit before the instruction changed it.
    bool cf;
  };
  // BX = 0x10 addresses data offset 0x10.
  const Case cases[] = {
      {"bts word, offset 17 reaches the next word", {0x0F, 0xAB, 0x0F}, 17, 0x12, 0, 0x2, false},
      {"btr dword, offset -1 reaches the dword below", {0x66, 0x0F, 0xB3, 0x0F}, 0xFFFFFFFF, 0x0C, 0x80000000, 0, true},
      {"btc word imm 17 stays in the operand", {0x0F, 0xBA, 0x3F, 0x11}, 0, 0x10, 0x3, 0x1, true},
      {"bt dword, offset 35", {0x66, 0x0F, 0xA3, 0x0F}, 35, 0x14, 0x8, 0x8, true},
      {"bts dword imm 31", {0x66, 0x0F, 0xBA, 0x2F, 0x1F}, 0, 0x10, 0, 0x80000000, false},
  };
  for (const Case& c : cases) {
    machine m;
    m.poke(0x30000 + c.cell, 4, c.before);
    m.code(c.code);
    S.ebx = 0x10;
    S.ecx = c.ecx;
    machine::step();
    EXPECT_EQ(m.peek(0x30000 + c.cell, 4), c.after) << c.name;
    EXPECT_EQ(S.eflags & CF, c.cf ? CF : 0u) << c.name;
  }
  // Register forms take the offset modulo the width.
  machine m;
  // 40 modulo 32 is 8, so both offsets test the bit that is set in 100h.
  for (uint32_t offset : {8u, 40u}) {
    const Regs r = run1(m, {0x66, 0x0F, 0xA3, 0xC8}, {0x100, 0, offset, 0, 0});  // BT EAX,ECX
    EXPECT_EQ(r.flags & CF, CF) << offset;
  }
  const Regs r = run1(m, {0x66, 0x0F, 0xBB, 0xC8}, {0x100, 0, 8, 0, 0});  // BTC EAX,ECX
  EXPECT_EQ(r.eax, 0u);
}

TEST(IA32Alu, BitScansAndAZeroSource) {
  machine m;
  // 18000h has bits 15 and 16 set, so the scan from below finds 15 and the scan from above 16. ZF
  // goes in set to show that a nonzero source clears it.
  Regs r = run1(m, {0x66, 0x0F, 0xBC, 0xC3}, {0, 0x00018000, 0, 0, ZF});  // BSF EAX,EBX
  EXPECT_EQ(r.eax, 15u);
  EXPECT_EQ(r.flags & ZF, 0u);
  r = run1(m, {0x66, 0x0F, 0xBD, 0xC3}, {0, 0x00018000, 0, 0, ZF});  // BSR EAX,EBX
  EXPECT_EQ(r.eax, 16u);
  for (uint8_t op : {0xBC, 0xBD}) {
    r = run1(m, {0x66, 0x0F, op, 0xC3}, {0x1234, 0, 0, 0, 0});
    EXPECT_EQ(r.flags & ZF, ZF);
    EXPECT_EQ(r.eax, 0x1234u) << "the destination is left alone";
  }
  r = run1(m, {0x0F, 0xBD, 0xC3}, {0xFFFF0000, 0x8001, 0, 0, 0});  // BSR AX,BX
  EXPECT_EQ(r.eax, 0xFFFF000Fu);
}

TEST(IA32Alu, MovzxAndMovsx) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t result;
  };
  const Case cases[] = {
      {"movzx eax,bl", {0x66, 0x0F, 0xB6, 0xC3}, 0x00000080},
      {"movsx eax,bl", {0x66, 0x0F, 0xBE, 0xC3}, 0xFFFFFF80},
      {"movzx eax,bx", {0x66, 0x0F, 0xB7, 0xC3}, 0x00008080},
      {"movsx eax,bx", {0x66, 0x0F, 0xBF, 0xC3}, 0xFFFF8080},
      {"movsx ax,bl keeps the upper half", {0x0F, 0xBE, 0xC3}, 0xAAAAFF80},
      {"movzx eax,byte [0]", {0x66, 0x0F, 0xB6, 0x06, 0x00, 0x00}, 0x000000F0},
      {"movsx eax,word [0]", {0x66, 0x0F, 0xBF, 0x06, 0x00, 0x00}, 0xFFFF90F0},
  };
  for (const Case& c : cases) {
    machine m;
    // Stored low byte first, so the byte at offset 0 is F0 and the word is 90F0.
    m.poke(0x30000, 2, 0x90F0);
    // The top bit is set in BL and in BX, so zero and sign extension give different results. The A
    // pattern in EAX shows which part was written.
    const Regs r = run1(m, c.code, {0xAAAAAAAA, 0x8080, 0, 0, 0});
    EXPECT_EQ(r.eax, c.result) << c.name;
  }
}

TEST(IA32Alu, SetccAndJccOverAllSixteenConditions) {
  // Conditions 0-F: O NO B AE E NE BE A S NS P NP L GE LE G.
  struct Case {
    uint32_t flags;
    // One digit per condition, 1 where it holds. Each odd condition is the opposite of the one
    // before it, so the digits come in pairs of 01 or 10. With OF alone, O, L and LE hold, along
    // with the opposites of the others.
    const char* truth;
  };
  const Case cases[] = {
      {0, "0101010101010101"},       {OF, "1001010101011010"}, {SF | OF, "1001010110010101"},
      {ZF, "0101101001010110"},      {CF, "0110011001010101"}, {PF, "0101010101100101"},
      {SF, "0101010110011010"},      {CF | ZF, "0110101001010110"},
  };
  for (const Case& c : cases) {
    for (int n = 0; n < 16; ++n) {
      const bool taken = c.truth[n] == '1';
      machine m;
      // AL starts as FF, so both a written 0 and a written 1 can be told from no write at all.
      Regs r = run1(m, {0x0F, static_cast<uint8_t>(0x90 + n), 0xC0}, {0xFF, 0, 0, 0, c.flags});  // SETcc AL
      EXPECT_EQ(r.eax, taken ? 1u : 0u) << "setcc " << n << " flags " << c.flags;
      run1(m, {0x0F, static_cast<uint8_t>(0x80 + n), 0x00, 0x01}, {0, 0, 0, 0, c.flags});  // Jcc near +0x100
      EXPECT_EQ(S.eip, taken ? 0x104u : 4u) << "jcc near " << n;
      // The displacement is 10000h and the instruction 7 bytes long, so a taken jump lands at
      // 10007: the target is not cut to 16 bits.
      run1(m, {0x66, 0x0F, static_cast<uint8_t>(0x80 + n), 0x00, 0x00, 0x01, 0x00}, {0, 0, 0, 0, c.flags});
      EXPECT_EQ(S.eip, taken ? 0x10007u : 7u) << "jcc near rel32 " << n;
      // The displacement counts from the next instruction, so 2 - 2 leads back to 0.
      run1(m, {static_cast<uint8_t>(0x70 + n), 0xFE}, {0, 0, 0, 0, c.flags});  // Jcc short -2
      EXPECT_EQ(S.eip, taken ? 0u : 2u) << "jcc short " << n;
    }
  }
}

TEST(IA32Alu, DecimalAdjust) {
  struct Case {
    const char* name;
    uint8_t op;
    uint32_t ax, flags_in;
    uint32_t result, cf_af;
  };
  // DAA on 9A adds 6 for the low digit and 60 for the high one, which wraps to 00 and sets CF. AAS
  // on 020E takes 6 from AL, keeps the low digit 8 and borrows 1 from AH, giving 0108.
  const Case cases[] = {
      {"daa 0x9A", 0x27, 0x9A, 0, 0x00, CF | AF},
      {"daa 0x15 af", 0x27, 0x15, AF, 0x1B, AF},
      {"das 0x0F", 0x2F, 0x0F, 0, 0x09, AF},
      {"aaa 0x0B", 0x37, 0x0B, 0, 0x0101, CF | AF},
      {"aas 0x0E", 0x3F, 0x020E, 0, 0x0108, CF | AF},
  };
  for (const Case& c : cases) {
    machine m;
    const Regs r = run1(m, {c.op}, {c.ax, 0, 0, 0, c.flags_in});
    EXPECT_EQ(r.eax & 0xFFFF, c.result) << c.name;
    EXPECT_EQ(r.flags & (CF | AF), c.cf_af) << c.name;
  }
  machine m;
  Regs r = run1(m, {0xD4, 0x0A}, {0x4F, 0, 0, 0, 0});  // AAM: 79 = 7, 9
  EXPECT_EQ(r.eax, 0x0709u);
  // AAD reverses the split: 7 * 10 + 9 = 79 = 4F, with AH cleared.
  r = run1(m, {0xD5, 0x0A}, {0x0709, 0, 0, 0, 0});  // AAD
  EXPECT_EQ(r.eax, 0x4Fu);
}

}  // namespace

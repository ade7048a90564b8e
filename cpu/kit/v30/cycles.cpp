// Clock counts of the V20, V30 and V33. The instructions that take a ModRM
// operand read their count from these tables by register or memory form;
// the string instructions keep their single count in `reg` and the count per
// repetition in `mem`. The V30's numbers are those of NEC's V20/V30 clock
// table for the main forms; the V20 (and the V25, also 8-bit outside) adds
// four clocks for each word memory access of its 8-bit bus; the V33 runs
// each form in about half the V30's clocks.
#include <cstdint>

#include "cpu/kit/v30/core.h"

namespace v30_core {

namespace {

struct Form {
  uint8_t first, last, reg, mem;
};

// Register and memory forms of the ModRM instructions, repeated string counts.
constexpr Form kV30Forms[] = {
    {0x00, 0x3F, 2, 16},  // ALU rm,reg (memory destination)
    {0x69, 0x69, 28, 34}, {0x6B, 0x6B, 28, 34},  // MUL reg, rm, imm
    {0x80, 0x83, 4, 18},  // group 1 with an immediate
    {0x84, 0x85, 2, 10},  // TEST rm, reg
    {0x86, 0x87, 3, 16},  // XCH
    {0x88, 0x89, 2, 9},   // MOV rm, reg
    {0x8A, 0x8B, 2, 11},  // MOV reg, rm
    {0x8C, 0x8C, 2, 10},  // MOV rm, sreg
    {0x8E, 0x8E, 2, 11},  // MOV sreg, rm
    {0xC0, 0xC1, 7, 19},  // shift by an immediate (+1 per bit)
    {0xC6, 0xC7, 4, 11},  // MOV rm, imm
    {0xD0, 0xD1, 2, 16},  // shift by 1
    {0xD2, 0xD3, 7, 19},  // shift by CL (+1 per bit)
    {0xF6, 0xF7, 4, 11},  // group 3 (MUL and DIV add their own)
    // String instructions: single count, count per repetition.
    {0x6C, 0x6F, 9, 8},
    {0xA4, 0xA5, 11, 8},  // MOVBK
    {0xA6, 0xA7, 13, 14},  // CMPBK
    {0xAA, 0xAB, 7, 4},   // STM
    {0xAC, 0xAD, 7, 9},   // LDM
    {0xAE, 0xAF, 7, 10},  // CMPM
};

constexpr CycleTable make_table(int divide, uint8_t word_access) {
  CycleTable t{};
  for (const Form& f : kV30Forms) {
    for (int op = f.first; op <= f.last; ++op) {
      t.reg[op] = static_cast<uint8_t>((f.reg + divide - 1) / divide);
      t.mem[op] = static_cast<uint8_t>((f.mem + divide - 1) / divide);
    }
  }
  // ALU reg,rm (memory source) and CMP with a memory operand read only.
  for (int op = 0; op < 0x40; ++op) {
    if ((op & 7) < 4 && ((op & 2) || (op >> 3) == 7)) t.mem[op] = static_cast<uint8_t>((11 + divide - 1) / divide);
  }
  t.word_access = word_access;
  t.taken = static_cast<uint8_t>(10 / divide);
  return t;
}

}  // namespace

const CycleTable cycles_v30 = make_table(1, 0);
const CycleTable cycles_v20 = make_table(1, 4);
const CycleTable cycles_v33 = make_table(2, 0);

}  // namespace v30_core

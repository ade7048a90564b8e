// T-states of every Z80 instruction (Zilog Z80 CPU User Manual). An entry is
// the whole cost of the instruction with its prefixes; conditional branches
// are entered at their not-taken cost and repeating block instructions at
// their last pass, the extra table adding the rest.
#include <array>

#include "cpu/kit/table_check.h"
#include "cpu/kit/z80/cycle_rules.h"
#include "cpu/kit/z80/internal.h"

namespace z80 {

namespace {

using table = std::array<uint8_t, 256>;
using namespace z80_cycle_rules;

// Unprefixed opcodes. The prefix bytes CB, DD, ED and FD cost nothing here:
// their group's table holds the whole instruction.
constexpr table make_op() {
  // clang-format off
  constexpr uint8_t kLow[] = {
      //     0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
      4,  10, 7,  6,  4,  4,  7,  4,  4,  11, 7,  6,  4,  4,  7,  4,   // 0x00
      8,  10, 7,  6,  4,  4,  7,  4,  12, 11, 7,  6,  4,  4,  7,  4,   // 0x10  DJNZ 8/13
      7,  10, 16, 6,  4,  4,  7,  4,  7,  11, 16, 6,  4,  4,  7,  4,   // 0x20  JR cc 7/12
      7,  10, 13, 6,  11, 11, 10, 4,  7,  11, 13, 6,  4,  4,  7,  4,   // 0x30
  };
  constexpr uint8_t kHigh[] = {
      //     0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
      5,  10, 10, 10, 10, 11, 7,  11, 5,  10, 10, 0,  10, 17, 7,  11,  // 0xC0  RET cc 5/11, CALL cc 10/17
      5,  10, 10, 11, 10, 11, 7,  11, 5,  4,  10, 11, 10, 0,  7,  11,  // 0xD0
      5,  10, 10, 19, 10, 11, 7,  11, 5,  4,  10, 4,  10, 0,  7,  11,  // 0xE0
      5,  10, 10, 4,  10, 11, 7,  11, 5,  6,  10, 4,  10, 0,  7,  11,  // 0xF0
  };
  // clang-format on
  table t{};
  place(t, 0x00, kLow);
  place(t, 0xC0, kHigh);
  load_alu_block(t, 4, 7, 7, 4);  // LD r,r' and the ALU 4, 7 with (HL); HALT 4
  return t;
}
constexpr table op_table = make_op();

// CB xx: 8 on a register; 15 read-modify-write on (HL), 12 for BIT n,(HL).
constexpr table make_cb() {
  table t{};
  for (int op = 0; op < 256; ++op) {
    const bool memory = (op & 7) == 6;
    const bool bit = (op >> 6) == 1;
    t[op] = !memory ? 8 : (bit ? 12 : 15);
  }
  return t;
}

// ED xx. Undefined opcodes are 8-cycle no-ops.
constexpr table make_ed() {
  table t{};
  for (int op = 0; op < 256; ++op) t[op] = 8;
  for (int op = 0x40; op < 0x80; ++op) {
    switch (op & 7) {
      case 0:
      case 1: t[op] = 12; break;  // IN r,(C) / OUT (C),r
      case 2: t[op] = 15; break;  // SBC/ADC HL,rr
      case 3: t[op] = 20; break;  // LD (nn),rr / LD rr,(nn)
      case 4: t[op] = 8; break;   // NEG
      case 5: t[op] = 14; break;  // RETN / RETI
      case 6: t[op] = 8; break;   // IM
      default: break;
    }
  }
  t[0x47] = t[0x4F] = t[0x57] = t[0x5F] = 9;  // LD I,A / LD R,A / LD A,I / LD A,R
  t[0x67] = t[0x6F] = 18;                     // RRD / RLD
  for (int op = 0xA0; op < 0xC0; ++op)
    if (block_op(op) || block_repeat(op)) t[op] = 16;  // block instructions: 16, and 21 for a repeating pass
  return t;
}

// DD xx / FD xx. The prefix adds 4 to an opcode it does not change; the
// index forms have their own counts.
constexpr table make_xy() {
  table t{};
  for (int op = 0; op < 256; ++op) t[op] = static_cast<uint8_t>(4 + op_table[op]);
  for (int op : {0x09, 0x19, 0x29, 0x39}) t[op] = 15;  // ADD IX,rr
  t[0x21] = 14;                                         // LD IX,nn
  t[0x22] = t[0x2A] = 20;                               // LD (nn),IX / LD IX,(nn)
  t[0x23] = t[0x2B] = 10;                               // INC/DEC IX
  t[0x24] = t[0x25] = t[0x2C] = t[0x2D] = 8;            // INC/DEC IXH/IXL
  t[0x26] = t[0x2E] = 11;                               // LD IXH/IXL,n
  t[0x34] = t[0x35] = 23;                               // INC/DEC (IX+d)
  t[0x36] = 19;                                         // LD (IX+d),n
  for (int op = 0x40; op < 0xC0; ++op) {
    if (op == 0x76) continue;  // HALT
    const bool src_memory = (op & 7) == 6;
    const bool dst_memory = op < 0x80 && ((op >> 3) & 7) == 6;
    if (src_memory || dst_memory) t[op] = 19;  // (IX+d) operand
  }
  t[0xE1] = 14;            // POP IX
  t[0xE3] = 23;            // EX (SP),IX
  t[0xE5] = 15;            // PUSH IX
  t[0xE9] = 8;             // JP (IX)
  t[0xF9] = 10;            // LD SP,IX
  t[0xCB] = 0;             // DD CB: charged by the DD CB table
  t[0xDD] = t[0xFD] = 4;   // a prefix after a prefix: the first is a no-op
  t[0xED] = 4;             // DD ED: the DD is a no-op, the ED table follows
  return t;
}

// DD CB d xx: 20 for BIT, 23 for the read-modify-write operations.
constexpr table make_xycb() {
  table t{};
  for (int op = 0; op < 256; ++op) t[op] = ((op >> 6) == 1) ? 20 : 23;
  return t;
}

// Extra cycles of a taken branch (by unprefixed opcode) and of a repeating
// block instruction (by ED opcode).
constexpr table make_ex() {
  table t{};
  taken_extras(t, 5, 6, 0, 7);  // DJNZ and JR cc, RET cc, (JP cc costs the same taken or not), CALL cc
  for (int op = 0xB0; op < 0xC0; ++op)
    if (block_repeat(op)) t[op] = 5;
  return t;
}

}  // namespace

constexpr std::array<uint8_t, 256> default_cycles[Z80_TABLE_COUNT] = {
    op_table, make_cb(), make_ed(), make_xy(), make_xycb(), make_ex(),
};
static_assert(cpu_kit_table_hash(default_cycles[Z80_TABLE_OP]) == 0x842C551Eu);
static_assert(cpu_kit_table_hash(default_cycles[Z80_TABLE_ED]) == 0xDDD7BD11u);
static_assert(cpu_kit_table_hash(default_cycles[Z80_TABLE_XY]) == 0x7E7B8183u);
static_assert(cpu_kit_table_hash(default_cycles[Z80_TABLE_EX]) == 0xE4E5EBF8u);

const uint8_t* cycles[Z80_TABLE_COUNT] = {
    default_cycles[0].data(), default_cycles[1].data(), default_cycles[2].data(),
    default_cycles[3].data(), default_cycles[4].data(), default_cycles[5].data(),
};

}  // namespace z80

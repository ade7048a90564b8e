// The cycle tables: the Z180's counts per opcode (charged before the
// instruction runs) and the extra cycles of taken conditionals, repeats and
// the interrupt acknowledge. Prefix bytes cost 0 in the table that reaches
// them; the table of the prefixed opcode carries the whole count.
#include <array>

#include "cpu/cores/z180/internal.h"
#include "cpu/kit/table_check.h"
#include "cpu/kit/z80/cycle_rules.h"

namespace {

using namespace z80_cycle_rules;

// Unprefixed opcodes.
constexpr Table make_op() {
  // clang-format off
  constexpr uint8_t kLow[] = {
      // x0 x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
      3,  9,  7,  4,  4,  4,  6,  3,  4,  7,  6,  4,  4,  4,  6,  3,   // 00
      7,  9,  7,  4,  4,  4,  6,  3,  8,  7,  6,  4,  4,  4,  6,  3,   // 10
      6,  9,  16, 4,  4,  4,  6,  4,  6,  7,  15, 4,  4,  4,  6,  3,   // 20
      6,  9,  13, 4,  10, 10, 9,  3,  6,  7,  12, 4,  4,  4,  6,  3,   // 30
  };
  constexpr uint8_t kHigh[] = {
      // x0 x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
      5,  9,  6,  9,  6,  11, 6,  11, 5,  9,  6,  0,  6,  16, 6,  11,  // C0
      5,  9,  6,  10, 6,  11, 6,  11, 5,  3,  6,  9,  6,  0,  6,  11,  // D0
      5,  9,  6,  16, 6,  11, 6,  11, 5,  3,  6,  3,  6,  0,  6,  11,  // E0
      5,  9,  6,  3,  6,  11, 6,  11, 5,  4,  6,  3,  6,  0,  6,  11,  // F0
  };
  // clang-format on
  Table t{};
  place(t, 0x00, kLow);
  place(t, 0xC0, kHigh);
  load_alu_block(t, 4, 6, 7, 3);  // LD r,r' and the ALU 4, 6 from (HL), 7 to it; HALT 3
  return t;
}

// Bytes after ED.
constexpr Table make_ed() {
  // clang-format off
  constexpr uint8_t kLow[] = {
      12, 13, 6,  6,  9,  6,  6,  6,  12, 13, 6,  6,  9,  6,  6,  6,   // 00
      12, 13, 6,  6,  9,  6,  6,  6,  12, 13, 6,  6,  9,  6,  6,  6,   // 10
      12, 13, 6,  6,  9,  6,  6,  6,  12, 13, 6,  6,  10, 6,  6,  6,   // 20
      12, 13, 6,  6,  9,  6,  6,  6,  12, 13, 6,  6,  9,  6,  6,  6,   // 30
      9,  10, 10, 19, 6,  12, 6,  6,  9,  10, 10, 18, 17, 12, 6,  6,   // 40
      9,  10, 10, 19, 6,  12, 6,  6,  9,  10, 10, 18, 17, 12, 6,  6,   // 50
      9,  10, 10, 19, 6,  12, 6,  16, 9,  10, 10, 18, 17, 12, 6,  16,  // 60
      9,  10, 10, 19, 12, 12, 8,  6,  9,  10, 10, 18, 17, 12, 6,  6,   // 70
  };
  // clang-format on
  Table t{};
  place(t, 0x00, kLow);
  // 6 for the opcodes the part does not have, 12 for the block instructions
  // (a repeat's extra cycles are in the extra table).
  for (int op = 0x80; op < 0x100; ++op) t[op] = block_op(op) || block_repeat(op) ? 12 : 6;
  return t;
}

// Bytes after DD or FD; 4 where the prefix is ignored.
constexpr Table make_xy() {
  // clang-format off
  constexpr uint8_t kLow[] = {
      4,  4,  4,  4,  4,  4,  4,  4,  4,  10, 4,  4,  4,  4,  4,  4,   // 00
      4,  4,  4,  4,  4,  4,  4,  4,  4,  10, 4,  4,  4,  4,  4,  4,   // 10
      4,  12, 19, 7,  9,  9,  15, 4,  4,  10, 18, 7,  9,  9,  9,  4,   // 20
      4,  4,  4,  4,  18, 18, 15, 4,  4,  10, 4,  4,  4,  4,  4,  4,   // 30
  };
  constexpr uint8_t kHigh[] = {
      4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  0,  4,  4,  4,  4,   // C0
      4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // D0
      4,  12, 4,  19, 4,  14, 4,  4,  4,  6,  4,  4,  4,  4,  4,  4,   // E0
      4,  4,  4,  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,   // F0
  };
  // clang-format on
  Table t{};
  place(t, 0x00, kLow);
  place(t, 0xC0, kHigh);
  // LD and the ALU with IX or IY: 14 with (IX+d) as the source, 15 for
  // LD (IX+d),r, 9 where IXh or IXl is the source or the destination, 4
  // where the prefix is ignored (HALT among them).
  for (int op = 0x40; op < 0xC0; ++op) {
    const int dst = (op >> 3) & 7, src = op & 7;
    const bool half = src == 4 || src == 5 || (op < 0x80 && (dst == 4 || dst == 5));
    t[op] = op == 0x76 ? 4 : src == 6 ? 14 : op >= 0x70 && op < 0x78 ? 15 : half ? 9 : 4;
  }
  return t;
}

// Extra cycles: taken DJNZ and JR cc (2), RET cc (5), JP cc (3), CALL cc
// (10) and RST column entries (2, of which the acknowledge uses 0xFF), the
// repeats of the block instructions (4, by ED opcode) and the 0x4D..0x7D
// column (10), which no instruction reads.
constexpr Table make_ex() {
  Table t{};
  taken_extras(t, 2, 5, 3, 10);
  for (int op = 0xC7; op < 0x100; op += 8) t[op] = 2;
  for (int op = 0xB0; op < 0xC0; ++op)
    if (block_repeat(op)) t[op] = 4;
  for (int op = 0x4D; op < 0x80; op += 0x10) t[op] = 10;
  return t;
}

// Bytes after CB: rotate, shift, RES and SET 7 on a register and 13 on (HL);
// BIT 6 and 9.
constexpr Table make_cb() {
  Table t{};
  for (int op = 0; op < 256; ++op) {
    const bool bit = (op >> 6) == 1;
    const bool memory = (op & 7) == 6;
    t[op] = static_cast<uint8_t>(bit ? (memory ? 9 : 6) : (memory ? 13 : 7));
  }
  return t;
}

// Operation bytes of DD CB d op and FD CB d op: 15 for BIT, 19 for the rest.
constexpr Table make_xycb() {
  Table t{};
  for (int op = 0; op < 256; ++op) t[op] = (op >> 6) == 1 ? 15 : 19;
  return t;
}

}  // namespace

constexpr std::array<uint8_t, 256> z180_default_cycles[Z180_TABLE_COUNT] = {make_op(), make_cb(),    make_ed(),
                                                                         make_xy(), make_xycb(), make_ex()};

static_assert(cpu_kit_table_hash(z180_default_cycles[Z180_TABLE_OP]) == 0xB635C413u);
static_assert(cpu_kit_table_hash(z180_default_cycles[Z180_TABLE_ED]) == 0x260E62BAu);
static_assert(cpu_kit_table_hash(z180_default_cycles[Z180_TABLE_XY]) == 0x38F07A86u);
static_assert(cpu_kit_table_hash(z180_default_cycles[Z180_TABLE_EX]) == 0xEEBBCEA7u);

constinit const uint8_t* z180_cycles[Z180_TABLE_COUNT] = {
    z180_default_cycles[Z180_TABLE_OP].data(), z180_default_cycles[Z180_TABLE_CB].data(),
    z180_default_cycles[Z180_TABLE_ED].data(), z180_default_cycles[Z180_TABLE_XY].data(),
    z180_default_cycles[Z180_TABLE_XYCB].data(), z180_default_cycles[Z180_TABLE_EX].data(),
};

// The cycle tables: the Z180's counts per opcode (charged before the
// instruction runs) and the extra cycles of taken conditionals, repeats and
// the interrupt acknowledge. Prefix bytes cost 0 in the table that reaches
// them; the table of the prefixed opcode carries the whole count.
#include <array>

#include "cpu/cores/z180/internal.h"

namespace {

using Table = std::array<uint8_t, 256>;

// Unprefixed opcodes.
constexpr Table kOp = {
    // x0 x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
    3,  9,  7,  4,  4,  4,  6,  3,  4,  7,  6,  4,  4,  4,  6,  3,   // 00
    7,  9,  7,  4,  4,  4,  6,  3,  8,  7,  6,  4,  4,  4,  6,  3,   // 10
    6,  9,  16, 4,  4,  4,  6,  4,  6,  7,  15, 4,  4,  4,  6,  3,   // 20
    6,  9,  13, 4,  10, 10, 9,  3,  6,  7,  12, 4,  4,  4,  6,  3,   // 30
    4,  4,  4,  4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  6,  4,   // 40
    4,  4,  4,  4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  6,  4,   // 50
    4,  4,  4,  4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  6,  4,   // 60
    7,  7,  7,  7,  7,  7,  3,  7,  4,  4,  4,  4,  4,  4,  6,  4,   // 70
    4,  4,  4,  4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  6,  4,   // 80
    4,  4,  4,  4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  6,  4,   // 90
    4,  4,  4,  4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  6,  4,   // A0
    4,  4,  4,  4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  6,  4,   // B0
    5,  9,  6,  9,  6,  11, 6,  11, 5,  9,  6,  0,  6,  16, 6,  11,  // C0
    5,  9,  6,  10, 6,  11, 6,  11, 5,  3,  6,  9,  6,  0,  6,  11,  // D0
    5,  9,  6,  16, 6,  11, 6,  11, 5,  3,  6,  3,  6,  0,  6,  11,  // E0
    5,  9,  6,  3,  6,  11, 6,  11, 5,  4,  6,  3,  6,  0,  6,  11,  // F0
};

// Bytes after ED.
constexpr Table kEd = {
    12, 13, 6,  6,  9,  6,  6,  6,  12, 13, 6,  6,  9,  6,  6,  6,   // 00
    12, 13, 6,  6,  9,  6,  6,  6,  12, 13, 6,  6,  9,  6,  6,  6,   // 10
    12, 13, 6,  6,  9,  6,  6,  6,  12, 13, 6,  6,  10, 6,  6,  6,   // 20
    12, 13, 6,  6,  9,  6,  6,  6,  12, 13, 6,  6,  9,  6,  6,  6,   // 30
    9,  10, 10, 19, 6,  12, 6,  6,  9,  10, 10, 18, 17, 12, 6,  6,   // 40
    9,  10, 10, 19, 6,  12, 6,  6,  9,  10, 10, 18, 17, 12, 6,  6,   // 50
    9,  10, 10, 19, 6,  12, 6,  16, 9,  10, 10, 18, 17, 12, 6,  16,  // 60
    9,  10, 10, 19, 12, 12, 8,  6,  9,  10, 10, 18, 17, 12, 6,  6,   // 70
    6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,   // 80
    6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,   // 90
    12, 12, 12, 12, 6,  6,  6,  6,  12, 12, 12, 12, 6,  6,  6,  6,   // A0
    12, 12, 12, 12, 6,  6,  6,  6,  12, 12, 12, 12, 6,  6,  6,  6,   // B0
    6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,   // C0
    6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,   // D0
    6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,   // E0
    6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,   // F0
};

// Bytes after DD or FD; 4 where the prefix is ignored.
constexpr Table kXy = {
    4,  4,  4,  4,  4,  4,  4,  4,  4,  10, 4,  4,  4,  4,  4,  4,   // 00
    4,  4,  4,  4,  4,  4,  4,  4,  4,  10, 4,  4,  4,  4,  4,  4,   // 10
    4,  12, 19, 7,  9,  9,  15, 4,  4,  10, 18, 7,  9,  9,  9,  4,   // 20
    4,  4,  4,  4,  18, 18, 15, 4,  4,  10, 4,  4,  4,  4,  4,  4,   // 30
    4,  4,  4,  4,  9,  9,  14, 4,  4,  4,  4,  4,  9,  9,  14, 4,   // 40
    4,  4,  4,  4,  9,  9,  14, 4,  4,  4,  4,  4,  9,  9,  14, 4,   // 50
    9,  9,  9,  9,  9,  9,  14, 9,  9,  9,  9,  9,  9,  9,  14, 9,   // 60
    15, 15, 15, 15, 15, 15, 4,  15, 4,  4,  4,  4,  9,  9,  14, 4,   // 70
    4,  4,  4,  4,  9,  9,  14, 4,  4,  4,  4,  4,  9,  9,  14, 4,   // 80
    4,  4,  4,  4,  9,  9,  14, 4,  4,  4,  4,  4,  9,  9,  14, 4,   // 90
    4,  4,  4,  4,  9,  9,  14, 4,  4,  4,  4,  4,  9,  9,  14, 4,   // A0
    4,  4,  4,  4,  9,  9,  14, 4,  4,  4,  4,  4,  9,  9,  14, 4,   // B0
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  0,  4,  4,  4,  4,   // C0
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // D0
    4,  12, 4,  19, 4,  14, 4,  4,  4,  6,  4,  4,  4,  4,  4,  4,   // E0
    4,  4,  4,  4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,   // F0
};

// Extra cycles: taken DJNZ and JR cc (2), RET cc (5), JP cc (3), CALL cc
// (10) and RST column entries (2, of which the acknowledge uses 0xFF), the
// repeats of the block instructions (4, by ED opcode) and the 0x4D..0x7D
// column (10), which no instruction reads.
constexpr Table kEx = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 00
    2,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 10
    2,  0,  0,  0,  0,  0,  0,  0,  2,  0,  0,  0,  0,  0,  0,  0,   // 20
    2,  0,  0,  0,  0,  0,  0,  0,  2,  0,  0,  0,  0,  0,  0,  0,   // 30
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10, 0,  0,   // 40
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10, 0,  0,   // 50
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10, 0,  0,   // 60
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  10, 0,  0,   // 70
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 80
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 90
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // A0
    4,  4,  4,  4,  0,  0,  0,  0,  4,  4,  4,  4,  0,  0,  0,  0,   // B0
    5,  0,  3,  0,  10, 0,  0,  2,  5,  0,  3,  0,  10, 0,  0,  2,   // C0
    5,  0,  3,  0,  10, 0,  0,  2,  5,  0,  3,  0,  10, 0,  0,  2,   // D0
    5,  0,  3,  0,  10, 0,  0,  2,  5,  0,  3,  0,  10, 0,  0,  2,   // E0
    5,  0,  3,  0,  10, 0,  0,  2,  5,  0,  3,  0,  10, 0,  0,  2,   // F0
};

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

constexpr std::array<uint8_t, 256> z180_default_cycles[Z180_TABLE_COUNT] = {kOp, make_cb(), kEd, kXy, make_xycb(), kEx};

constinit const uint8_t* z180_cycles_op = z180_default_cycles[Z180_TABLE_OP].data();
constinit const uint8_t* z180_cycles_cb = z180_default_cycles[Z180_TABLE_CB].data();
constinit const uint8_t* z180_cycles_ed = z180_default_cycles[Z180_TABLE_ED].data();
constinit const uint8_t* z180_cycles_xy = z180_default_cycles[Z180_TABLE_XY].data();
constinit const uint8_t* z180_cycles_xycb = z180_default_cycles[Z180_TABLE_XYCB].data();
constinit const uint8_t* z180_cycles_ex = z180_default_cycles[Z180_TABLE_EX].data();

const uint8_t*& z180_cycle_table_ref(int table) {
  switch (table) {
    case Z180_TABLE_CB: return z180_cycles_cb;
    case Z180_TABLE_ED: return z180_cycles_ed;
    case Z180_TABLE_XY: return z180_cycles_xy;
    case Z180_TABLE_XYCB: return z180_cycles_xycb;
    case Z180_TABLE_EX: return z180_cycles_ex;
    default: return z180_cycles_op;
  }
}

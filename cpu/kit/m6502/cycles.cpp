// Base cycle counts of the NMOS 6502 and the 65C02, by opcode, from the
// makers' instruction tables: the NMOS table, and the 65C02's as its
// differences from it. Page crossings of indexed reads, taken branches
// and the 65C02's decimal-mode ADC/SBC add to these in the instructions.
#include "cpu/kit/m6502/cycles.h"

#include "cpu/kit/table_check.h"

namespace m6502_core {

namespace {

// clang-format off
constexpr std::array<uint8_t, 256> kNmos = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6,  // 0x
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 1x
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,  // 2x
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 3x
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 4x
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 5x
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,  // 6x
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 7x
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // 8x
    2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // 9x
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // Ax
    2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4,  // Bx
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // Cx
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // Dx
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // Ex
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // Fx
};
// clang-format on

// The 65C02 keeps the NMOS counts of the documented instructions and
// changes the rest: the NMOS part's undocumented columns become the 65C02's
// one-cycle NOPs (x3, xB), RMB/SMB (x7) and BBR/BBS (xF), and the (zp)
// column x2 of the odd rows its indirect zero-page mode; then the opcodes
// whose count differs one by one.
constexpr std::array<uint8_t, 256> make_cmos() {
  std::array<uint8_t, 256> t = kNmos;
  for (int row = 0x00; row < 0x100; row += 0x10) {
    t[row + 0x3] = 1;
    t[row + 0xB] = 1;
    t[row + 0x7] = 5;
    t[row + 0xF] = 5;
    if (row & 0x10) t[row + 0x2] = 5;
  }
  constexpr struct {
    uint8_t op, cycles;
  } kChanged[] = {
      {0x04, 5}, {0x0C, 6}, {0x14, 5}, {0x1C, 6},  // TSB, TRB zp and abs
      {0x1E, 6}, {0x3E, 6}, {0x5E, 6}, {0x7E, 6},  // ASL, ROL, LSR, ROR abs,X (a page crossing adds one)
      {0x5A, 3}, {0x7A, 4}, {0xDA, 3}, {0xFA, 4},  // PHY, PLY, PHX, PLX
      {0x6C, 6}, {0x7C, 6},                        // JMP (abs), JMP (abs,X)
      {0x9C, 4},                                   // STZ abs
      {0x5C, 8},                                   // the eight-cycle NOP
      {0xCB, 3}, {0xDB, 3},                        // WAI, STP
  };
  for (const auto& c : kChanged) t[c.op] = c.cycles;
  return t;
}

constexpr std::array<uint8_t, 256> kCmos = make_cmos();

static_assert(cpu_kit_table_hash(kNmos) == 0xB3154E4Eu);
static_assert(cpu_kit_table_hash(kCmos) == 0x80C495D8u);

}  // namespace

constinit const std::array<uint8_t, 256> cycles_nmos = kNmos;
constinit const std::array<uint8_t, 256> cycles_cmos = kCmos;

}  // namespace m6502_core

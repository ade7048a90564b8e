// Rules the cycle tables of the Z80 family share, for the kit's Z80 and the
// Z180 core: rows of a table that are spelled out, the LD r,r' and ALU block
// by operand, the ED block instructions, and the extra cycles of taken
// conditional branches. Each core gives its own counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace z80_cycle_rules {

using Table = std::array<uint8_t, 256>;

// Copies `counts` into the table from opcode `first` on.
template <size_t N>
constexpr void place(Table& t, int first, const uint8_t (&counts)[N]) {
  for (size_t i = 0; i < N; ++i) t[first + i] = counts[i];
}

// LD r,r' (0x40-0x7F) and the ALU on A (0x80-0xBF): `reg` with register
// operands, `from_hl` with (HL) as the source, `to_hl` for LD (HL),r and
// `halt` for HALT (0x76).
constexpr void load_alu_block(Table& t, uint8_t reg, uint8_t from_hl, uint8_t to_hl, uint8_t halt) {
  for (int op = 0x40; op < 0xC0; ++op) t[op] = (op & 7) == 6 ? from_hl : reg;
  for (int op = 0x70; op < 0x78; ++op) t[op] = to_hl;
  t[0x76] = halt;
}

// The ED block instructions: LDI CPI INI OUTI and LDD CPD IND OUTD at
// A0-A3 and A8-AB, their repeating forms at B0-B3 and B8-BB.
constexpr bool block_op(int op) { return (op & 0xE4) == 0xA0; }
constexpr bool block_repeat(int op) { return (op & 0xF4) == 0xB0; }

// Extra cycles of the taken conditionals, by unprefixed opcode: DJNZ and
// JR cc `jr`, and down the condition rows C0-F8, RET cc `ret`, JP cc `jp`
// and CALL cc `call`.
constexpr void taken_extras(Table& t, uint8_t jr, uint8_t ret, uint8_t jp, uint8_t call) {
  for (int op : {0x10, 0x20, 0x28, 0x30, 0x38}) t[op] = jr;
  for (int op = 0xC0; op < 0x100; op += 8) {
    t[op + 0] = ret;
    t[op + 2] = jp;
    t[op + 4] = call;
  }
}

}  // namespace z80_cycle_rules

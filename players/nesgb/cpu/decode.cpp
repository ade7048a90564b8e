// The opcode table: the 151 documented NMOS 6502 opcodes; every other entry
// is a one-byte instruction that only spends its base cycle count.
#include "players/nesgb/cpu/instructions.h"

namespace nsf6502 {

namespace {

constexpr std::array<Op, 256> make_ops() {
  std::array<Op, 256> t{};
  for (Op& op : t) op = op_undocumented;

  // ORA AND EOR ADC CMP SBC LDA: the eight read modes.
#define NSF_READ_GROUP(base, name)                                                        \
  t[base + 0x01] = name<IndX>; t[base + 0x05] = name<Zp>; t[base + 0x09] = name<Imm>;     \
  t[base + 0x0D] = name<Abs>; t[base + 0x11] = name<IndY>; t[base + 0x15] = name<ZpX>;    \
  t[base + 0x19] = name<AbsY>; t[base + 0x1D] = name<AbsX>
  NSF_READ_GROUP(0x00, op_ora);
  NSF_READ_GROUP(0x20, op_and);
  NSF_READ_GROUP(0x40, op_eor);
  NSF_READ_GROUP(0x60, op_adc);
  NSF_READ_GROUP(0xA0, op_lda);
  NSF_READ_GROUP(0xC0, op_cmp);
  NSF_READ_GROUP(0xE0, op_sbc);
#undef NSF_READ_GROUP

  // STA: the read modes without immediate.
  t[0x81] = op_sta<IndX>; t[0x85] = op_sta<Zp>; t[0x8D] = op_sta<Abs>; t[0x91] = op_sta<IndY>;
  t[0x95] = op_sta<ZpX>; t[0x99] = op_sta<AbsY>; t[0x9D] = op_sta<AbsX>;

  // ASL ROL LSR ROR DEC INC: A (where it exists), zp, abs, zp,X, abs,X.
#define NSF_MODIFY_GROUP(base, fn)                                                        \
  t[base + 0x06] = op_modify<fn, Zp>; t[base + 0x0E] = op_modify<fn, Abs>;                \
  t[base + 0x16] = op_modify<fn, ZpX>; t[base + 0x1E] = op_modify<fn, AbsX>
  NSF_MODIFY_GROUP(0x00, shift_left);
  NSF_MODIFY_GROUP(0x20, rotate_left);
  NSF_MODIFY_GROUP(0x40, shift_right);
  NSF_MODIFY_GROUP(0x60, rotate_right);
  NSF_MODIFY_GROUP(0xC0, decrement);
  NSF_MODIFY_GROUP(0xE0, increment);
#undef NSF_MODIFY_GROUP
  t[0x0A] = op_modify_a<shift_left>; t[0x2A] = op_modify_a<rotate_left>;
  t[0x4A] = op_modify_a<shift_right>; t[0x6A] = op_modify_a<rotate_right>;

  // Index register loads, stores and compares.
  t[0xA2] = op_ldx<Imm>; t[0xA6] = op_ldx<Zp>; t[0xAE] = op_ldx<Abs>; t[0xB6] = op_ldx<ZpY>;
  t[0xBE] = op_ldx<AbsY>;
  t[0xA0] = op_ldy<Imm>; t[0xA4] = op_ldy<Zp>; t[0xAC] = op_ldy<Abs>; t[0xB4] = op_ldy<ZpX>;
  t[0xBC] = op_ldy<AbsX>;
  t[0x86] = op_stx<Zp>; t[0x8E] = op_stx<Abs>; t[0x96] = op_stx<ZpY>;
  t[0x84] = op_sty<Zp>; t[0x8C] = op_sty<Abs>; t[0x94] = op_sty<ZpX>;
  t[0xE0] = op_cpx<Imm>; t[0xE4] = op_cpx<Zp>; t[0xEC] = op_cpx<Abs>;
  t[0xC0] = op_cpy<Imm>; t[0xC4] = op_cpy<Zp>; t[0xCC] = op_cpy<Abs>;
  t[0x24] = op_bit<Zp>; t[0x2C] = op_bit<Abs>;

  // Control flow and stack.
  t[0x00] = op_brk; t[0x20] = op_jsr; t[0x40] = op_rti; t[0x60] = op_rts;
  t[0x4C] = op_jmp; t[0x6C] = op_jmp_indirect;
  t[0x08] = op_php; t[0x28] = op_plp; t[0x48] = op_pha; t[0x68] = op_pla;

  // Branches.
  t[0x10] = op_bpl; t[0x30] = op_bmi; t[0x50] = op_bvc; t[0x70] = op_bvs;
  t[0x90] = op_bcc; t[0xB0] = op_bcs; t[0xD0] = op_bne; t[0xF0] = op_beq;

  // Flags.
  t[0x18] = op_clc; t[0x38] = op_sec; t[0x58] = op_cli; t[0x78] = op_sei;
  t[0xB8] = op_clv; t[0xD8] = op_cld; t[0xF8] = op_sed;

  // Transfers, register increments, NOP.
  t[0xAA] = op_tax; t[0xA8] = op_tay; t[0x8A] = op_txa; t[0x98] = op_tya;
  t[0xBA] = op_tsx; t[0x9A] = op_txs;
  t[0xE8] = op_inx; t[0xC8] = op_iny; t[0xCA] = op_dex; t[0x88] = op_dey;
  t[0xEA] = op_nop;
  return t;
}

}  // namespace

constinit const std::array<Op, 256> ops = make_ops();

}  // namespace nsf6502

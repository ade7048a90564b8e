// Private to the NES player's 6502: addressing modes and the instructions,
// one small function per operation. Instructions with several addressing
// modes are templates over the mode (instantiated by the opcode table in
// decode.cpp); the others live in instructions.cpp.
#pragma once

#include <type_traits>

#include "players/nesgb/cpu/core.h"

namespace nsf6502 {

// ---- Addressing modes: each gives the effective address ------------------------

struct Zp {
  static uint32_t address() { return fetch(); }
};
struct ZpX {
  static uint32_t address() { return (fetch() + cpu.x) & 0xFF; }
};
struct ZpY {
  static uint32_t address() { return (fetch() + cpu.y) & 0xFF; }
};
struct Abs {
  static uint32_t address() { return fetch16(); }
};
struct AbsX {
  static uint32_t address() { return (fetch16() + cpu.x) & 0xFFFF; }
};
struct AbsY {
  static uint32_t address() { return (fetch16() + cpu.y) & 0xFFFF; }
};
struct IndX {
  static uint32_t address() { return read16_zp(fetch() + cpu.x); }
};
struct IndY {
  static uint32_t address() { return (read16_zp(fetch()) + cpu.y) & 0xFFFF; }
};
// Immediate: the operand is the next byte.
struct Imm {};

// The operand of a read instruction, with its extra cycle: indexed absolute
// reads pay when the operand bytes straddle a page, (zp),Y reads when the low
// byte of the effective address is 0xFF.
template <class M>
inline uint8_t operand() {
  if constexpr (std::is_same_v<M, Imm>) {
    return fetch();
  } else if constexpr (std::is_same_v<M, AbsX> || std::is_same_v<M, AbsY>) {
    if ((cpu.pc & 0xFF) == 0xFF) ++cpu.cycles;
    return read(M::address());
  } else if constexpr (std::is_same_v<M, IndY>) {
    const uint32_t ea = M::address();
    if ((ea & 0xFF) == 0xFF) ++cpu.cycles;
    return read(ea);
  } else {
    return read(M::address());
  }
}

// ---- Arithmetic and logic (binary only: D is stored but never used) -----------

inline void add_with_carry(uint32_t m) {
  const uint32_t sum = cpu.a + m + (cpu.p & NSF_FLAG_C);
  set_flag(NSF_FLAG_C, sum > 0xFF);
  set_flag(NSF_FLAG_V, (~(cpu.a ^ m) & (cpu.a ^ sum) & 0x80) != 0);
  cpu.a = sum & 0xFF;
  set_nz(cpu.a);
}

inline void compare(uint32_t reg, uint32_t m) {
  set_flag(NSF_FLAG_C, reg >= m);
  set_nz((reg - m) & 0xFF);
}

template <class M> void op_ora() { cpu.a |= operand<M>(); set_nz(cpu.a); }
template <class M> void op_and() { cpu.a &= operand<M>(); set_nz(cpu.a); }
template <class M> void op_eor() { cpu.a ^= operand<M>(); set_nz(cpu.a); }
template <class M> void op_adc() { add_with_carry(operand<M>()); }
template <class M> void op_sbc() { add_with_carry(operand<M>() ^ 0xFFu); }
template <class M> void op_cmp() { compare(cpu.a, operand<M>()); }
template <class M> void op_cpx() { compare(cpu.x, operand<M>()); }
template <class M> void op_cpy() { compare(cpu.y, operand<M>()); }

template <class M>
void op_bit() {
  const uint32_t m = operand<M>();
  set_flag(NSF_FLAG_Z, (cpu.a & m) == 0);
  cpu.p = (cpu.p & ~(NSF_FLAG_N | NSF_FLAG_V)) | (m & (NSF_FLAG_N | NSF_FLAG_V));
}

// ---- Loads and stores -------------------------------------------------------------

template <class M> void op_lda() { cpu.a = operand<M>(); set_nz(cpu.a); }
template <class M> void op_ldx() { cpu.x = operand<M>(); set_nz(cpu.x); }
template <class M> void op_ldy() { cpu.y = operand<M>(); set_nz(cpu.y); }
template <class M> void op_sta() { write(M::address(), static_cast<uint8_t>(cpu.a)); }
template <class M> void op_stx() { write(M::address(), static_cast<uint8_t>(cpu.x)); }
template <class M> void op_sty() { write(M::address(), static_cast<uint8_t>(cpu.y)); }

// ---- Read-modify-write: on memory (a mode) or on A (no mode) ---------------------

inline uint32_t shift_left(uint32_t v) {
  set_flag(NSF_FLAG_C, (v & 0x80) != 0);
  v = (v << 1) & 0xFF;
  set_nz(v);
  return v;
}
inline uint32_t shift_right(uint32_t v) {
  set_flag(NSF_FLAG_C, (v & 0x01) != 0);
  v >>= 1;
  set_nz(v);
  return v;
}
inline uint32_t rotate_left(uint32_t v) {
  const uint32_t carry_in = cpu.p & NSF_FLAG_C;
  set_flag(NSF_FLAG_C, (v & 0x80) != 0);
  v = ((v << 1) | carry_in) & 0xFF;
  set_nz(v);
  return v;
}
inline uint32_t rotate_right(uint32_t v) {
  const uint32_t carry_in = (cpu.p & NSF_FLAG_C) << 7;
  set_flag(NSF_FLAG_C, (v & 0x01) != 0);
  v = (v >> 1) | carry_in;
  set_nz(v);
  return v;
}
inline uint32_t increment(uint32_t v) {
  v = (v + 1) & 0xFF;
  set_nz(v);
  return v;
}
inline uint32_t decrement(uint32_t v) {
  v = (v - 1) & 0xFF;
  set_nz(v);
  return v;
}

template <uint32_t (*F)(uint32_t), class M>
void op_modify() {
  const uint32_t ea = M::address();
  write(ea, static_cast<uint8_t>(F(read(ea))));
}
template <uint32_t (*F)(uint32_t)>
void op_modify_a() {
  cpu.a = F(cpu.a);
}

// ---- instructions.cpp: one addressing mode each -------------------------------------

void op_undocumented();
void op_nop();
void op_brk();
void op_jsr();
void op_rts();
void op_rti();
void op_jmp();
void op_jmp_indirect();
void op_php();
void op_plp();
void op_pha();
void op_pla();
void op_bpl();
void op_bmi();
void op_bvc();
void op_bvs();
void op_bcc();
void op_bcs();
void op_bne();
void op_beq();
void op_clc();
void op_sec();
void op_cli();
void op_sei();
void op_clv();
void op_cld();
void op_sed();
void op_tax();
void op_tay();
void op_txa();
void op_tya();
void op_tsx();
void op_txs();
void op_inx();
void op_iny();
void op_dex();
void op_dey();

}  // namespace nsf6502

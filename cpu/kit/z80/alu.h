// Flag and arithmetic helpers shared by the Z80 instructions. Bits 3 and 5
// of F follow what the NMOS Z80 does (mostly copies of the result).
#pragma once

#include <array>
#include <cstdint>

#include "cpu/kit/z80/flag_rules.h"
#include "cpu/kit/z80/internal.h"

namespace z80 {

// S, Z and the bits 5 and 3 of a byte result; the same with even parity in P.
extern const std::array<uint8_t, 256> sz_table;
extern const std::array<uint8_t, 256> szp_table;

inline uint8_t& A() { return ctx.af.h; }
inline uint8_t& F() { return ctx.af.l; }

// Every instruction that writes F goes through here, so that SCF and CCF can
// see whether the instruction before them changed the flags.
inline void set_f(uint8_t f) {
  ctx.af.l = f;
  ctx.q = f;
}

// ---- 8-bit arithmetic and logic on A ---------------------------------------

inline void alu_add(uint8_t v) {
  set_f(z80_rules::add_flags(A(), v, 0));
  A() = static_cast<uint8_t>(A() + v);
}

inline void alu_adc(uint8_t v) {
  const unsigned c = F() & CF;
  set_f(z80_rules::add_flags(A(), v, c));
  A() = static_cast<uint8_t>(A() + v + c);
}

inline void alu_sub(uint8_t v) {
  set_f(z80_rules::sub_flags(A(), v, 0));
  A() = static_cast<uint8_t>(A() - v);
}

inline void alu_sbc(uint8_t v) {
  const unsigned c = F() & CF;
  set_f(z80_rules::sub_flags(A(), v, c));
  A() = static_cast<uint8_t>(A() - v - c);
}

inline void alu_and(uint8_t v) {
  A() &= v;
  set_f(static_cast<uint8_t>(szp_table[A()] | HF));
}
inline void alu_xor(uint8_t v) {
  A() ^= v;
  set_f(szp_table[A()]);
}
inline void alu_or(uint8_t v) {
  A() |= v;
  set_f(szp_table[A()]);
}

// CP: a subtraction whose bits 5 and 3 come from the operand, not the result.
inline void alu_cp(uint8_t v) {
  set_f(static_cast<uint8_t>((z80_rules::sub_flags(A(), v, 0) & ~(XF | YF)) | (v & (XF | YF))));
}

// The eight operations of the 0x80-0xBF block and of the immediate forms.
template <int Op>
inline void alu(uint8_t v) {
  if constexpr (Op == 0) alu_add(v);
  else if constexpr (Op == 1) alu_adc(v);
  else if constexpr (Op == 2) alu_sub(v);
  else if constexpr (Op == 3) alu_sbc(v);
  else if constexpr (Op == 4) alu_and(v);
  else if constexpr (Op == 5) alu_xor(v);
  else if constexpr (Op == 6) alu_or(v);
  else alu_cp(v);
}

inline uint8_t alu_inc(uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v + 1);
  set_f(static_cast<uint8_t>((F() & CF) | sz_table[r] | ((r & 0x0F) == 0 ? HF : 0) | (r == 0x80 ? PF : 0)));
  return r;
}

inline uint8_t alu_dec(uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v - 1);
  set_f(static_cast<uint8_t>((F() & CF) | NF | sz_table[r] | ((r & 0x0F) == 0x0F ? HF : 0) | (r == 0x7F ? PF : 0)));
  return r;
}

// ---- 16-bit arithmetic ---------------------------------------------------------

// ADD HL/IX/IY,rr: S, Z and P/V are kept; bits 5 and 3 from the result's high byte.
inline uint16_t alu_add16(uint16_t d, uint16_t v) {
  ctx.wz.w = static_cast<uint16_t>(d + 1);
  const unsigned r = static_cast<unsigned>(d) + v;
  set_f(static_cast<uint8_t>((F() & (SF | ZF | PF)) | ((r >> 16) & CF) | ((r >> 8) & (XF | YF)) |
                             (((d ^ v ^ r) >> 8) & HF)));
  return static_cast<uint16_t>(r);
}

inline void alu_adc16(uint16_t v) {
  const unsigned d = ctx.hl.w;
  ctx.wz.w = static_cast<uint16_t>(d + 1);
  const unsigned r = d + v + (F() & CF);
  set_f(static_cast<uint8_t>(((r >> 16) & CF) | ((r >> 8) & (SF | XF | YF)) | ((r & 0xFFFF) ? 0 : ZF) |
                             (((d ^ v ^ r) >> 8) & HF) | (((d ^ r) & (v ^ r) & 0x8000) >> 13)));
  ctx.hl.w = static_cast<uint16_t>(r);
}

inline void alu_sbc16(uint16_t v) {
  const unsigned d = ctx.hl.w;
  ctx.wz.w = static_cast<uint16_t>(d + 1);
  const unsigned r = d - v - (F() & CF);
  set_f(static_cast<uint8_t>(NF | ((r >> 16) & CF) | ((r >> 8) & (SF | XF | YF)) | ((r & 0xFFFF) ? 0 : ZF) |
                             (((d ^ v ^ r) >> 8) & HF) | (((d ^ v) & (d ^ r) & 0x8000) >> 13)));
  ctx.hl.w = static_cast<uint16_t>(r);
}

// ---- Rotates and shifts of the CB group ------------------------------------------
// Op is bits 5-3 of the CB opcode: RLC RRC RL RR SLA SRA SLL SRL.

template <int Op>
inline uint8_t alu_shift(uint8_t v) {
  uint8_t r, c;
  if constexpr (Op == 0) {  // RLC
    c = v >> 7;
    r = static_cast<uint8_t>((v << 1) | c);
  } else if constexpr (Op == 1) {  // RRC
    c = v & 1;
    r = static_cast<uint8_t>((v >> 1) | (c << 7));
  } else if constexpr (Op == 2) {  // RL
    c = v >> 7;
    r = static_cast<uint8_t>((v << 1) | (F() & CF));
  } else if constexpr (Op == 3) {  // RR
    c = v & 1;
    r = static_cast<uint8_t>((v >> 1) | ((F() & CF) << 7));
  } else if constexpr (Op == 4) {  // SLA
    c = v >> 7;
    r = static_cast<uint8_t>(v << 1);
  } else if constexpr (Op == 5) {  // SRA
    c = v & 1;
    r = static_cast<uint8_t>((v >> 1) | (v & 0x80));
  } else if constexpr (Op == 6) {  // SLL (undocumented): shifts a 1 in
    c = v >> 7;
    r = static_cast<uint8_t>((v << 1) | 1);
  } else {  // SRL
    c = v & 1;
    r = static_cast<uint8_t>(v >> 1);
  }
  set_f(static_cast<uint8_t>(szp_table[r] | c));
  return r;
}

// BIT n: Z and P/V set when the bit is clear, S only for bit 7 set, H set;
// bits 5 and 3 from `xy` (the register, or MEMPTR's / the address's high byte).
template <int N>
inline void alu_bit(uint8_t v, uint8_t xy) {
  const uint8_t b = static_cast<uint8_t>(v & (1u << N));
  set_f(static_cast<uint8_t>((F() & CF) | HF | (xy & (XF | YF)) | (b ? (b & SF) : (ZF | PF))));
}

// ---- Accumulator rotates, DAA and the carry group ----------------------------------

void op_daa();
void op_rlca();
void op_rrca();
void op_rla();
void op_rra();
void op_cpl();
void op_scf();
void op_ccf();

}  // namespace z80

// The unprefixed Z180 instructions, one small routine per operation. The
// execute loop has charged the opcode's table entry before a routine runs
// and PC points after the opcode; a routine charges only the extra cycles of
// a taken conditional. Flags come from the tables of flags.cpp except for
// the rotates of A, CPL, SCF, CCF and ADD HL.
#pragma once

#include <cstdint>

#include "cpu/cores/z180/internal.h"
#include "cpu/kit/z80/opcode_fields.h"

namespace z180 {

// ---- Operand fields -------------------------------------------------------------------

// Register field of an opcode: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, (6 (HL)), 7 A.
template <int I>
inline uint8_t& reg() {
  return z80_fields::reg<I>(z180_ctx);
}

template <int I>
inline uint8_t load() {
  if constexpr (I == 6) return z180_read8(z180_ctx.hl.w);
  else return reg<I>();
}

template <int I>
inline void store(uint8_t v) {
  if constexpr (I == 6) z180_write8(z180_ctx.hl.w, v);
  else reg<I>() = v;
}

// Pair field of LD rr,nn, INC rr, DEC rr and ADD HL,rr: BC DE HL SP; of PUSH
// and POP (Stack = true): BC DE HL AF.
template <int P, bool Stack = false>
inline z180_cell& pair() {
  z180_context& c = z180_ctx;
  if constexpr (P == 0) return c.bc;
  else if constexpr (P == 1) return c.de;
  else if constexpr (P == 2) return c.hl;
  else if constexpr (Stack) return c.af;
  else return c.sp;
}

// Condition field: NZ Z NC C PO PE P M.
template <int C>
inline bool cond() {
  return z80_fields::cond<C>(F());
}

// ---- 8-bit arithmetic and logic on A ------------------------------------------------------
// Op: ADD ADC SUB SBC AND XOR OR CP. The add and subtract tables are
// indexed by carry-in, old A and the result; CP looks up its difference,
// so F5 and F3 come from the difference, not from the operand.

template <int Op>
inline void alu(uint8_t v) {
  uint8_t& a = A();
  const unsigned old = a;
  if constexpr (Op == 0) {
    a = static_cast<uint8_t>(old + v);
    F() = z180_szhvc_add[old * 256 + a];
  } else if constexpr (Op == 1) {
    const unsigned c = F() & CF;
    a = static_cast<uint8_t>(old + v + c);
    F() = z180_szhvc_add[c * 65536 + old * 256 + a];
  } else if constexpr (Op == 2) {
    a = static_cast<uint8_t>(old - v);
    F() = z180_szhvc_sub[old * 256 + a];
  } else if constexpr (Op == 3) {
    const unsigned c = F() & CF;
    a = static_cast<uint8_t>(old - v - c);
    F() = z180_szhvc_sub[c * 65536 + old * 256 + a];
  } else if constexpr (Op == 4) {
    a = static_cast<uint8_t>(old & v);
    F() = static_cast<uint8_t>(z180_szp[a] | HF);
  } else if constexpr (Op == 5) {
    a = static_cast<uint8_t>(old ^ v);
    F() = z180_szp[a];
  } else if constexpr (Op == 6) {
    a = static_cast<uint8_t>(old | v);
    F() = z180_szp[a];
  } else {
    F() = z180_szhvc_sub[old * 256 + ((old - v) & 0xFF)];
  }
}

template <int Op, int S>
inline void op_alu_r() {
  alu<Op>(load<S>());
}

template <int Op>
inline void op_alu_n() {
  alu<Op>(z180_fetch_arg8());
}

// INC and DEC of a byte keep C; (HL) is read once and written once.
template <int I>
inline void op_inc_r() {
  const auto r = static_cast<uint8_t>(load<I>() + 1);
  F() = static_cast<uint8_t>((F() & CF) | z180_szhv_inc[r]);
  store<I>(r);
}

template <int I>
inline void op_dec_r() {
  const auto r = static_cast<uint8_t>(load<I>() - 1);
  F() = static_cast<uint8_t>((F() & CF) | z180_szhv_dec[r]);
  store<I>(r);
}

// ---- Loads -------------------------------------------------------------------------------

template <int D, int S>
inline void op_ld_r_r() {
  store<D>(load<S>());
}

template <int D>
inline void op_ld_r_n() {
  store<D>(z180_fetch_arg8());
}

// ---- 16-bit arithmetic and loads ----------------------------------------------------------------

template <int P>
inline void op_ld_rr_nn() {
  pair<P>().w = z180_fetch_arg16();
}

template <int P>
inline void op_inc_rr() {
  ++pair<P>().w;
}

// DEC BC, DE and HL may close a counted delay loop; DEC SP never does.
template <int P>
inline void op_dec_rr() {
  --pair<P>().w;
  if constexpr (P < 3) z180_counted_loop_skip(P);
}

// ADD HL,rr: S, Z and PV kept; H the carry out of bit 11, C out of bit 15;
// F5, F3 and N cleared.
// (ADD IX and ADD IY follow the same rule.)
inline uint16_t add16_flags(unsigned a, unsigned v) {
  const unsigned r = a + v;
  F() = static_cast<uint8_t>((F() & (SF | ZF | PF)) | (((a ^ v ^ r) >> 8) & HF) | ((r >> 16) & CF));
  return static_cast<uint16_t>(r);
}

template <int P>
inline void op_add_hl() {
  z180_ctx.hl.w = add16_flags(z180_ctx.hl.w, pair<P>().w);
}

// ---- Stack ---------------------------------------------------------------------------------------

template <int P>
inline void op_push() {
  z180_push16(pair<P, true>().w);
}

template <int P>
inline void op_pop() {
  pair<P, true>().w = z180_pop16();
}

template <int N>
inline void op_rst() {
  z180_push16(z180_ctx.pc.w);
  z180_ctx.pc.w = N * 8;
}

// ---- Conditional jumps, calls and returns -------------------------------------------------------
// Taken: the extra table entry of the opcode is charged on top. Not taken:
// the operand is stepped over without being read.

template <int C>
inline void op_jr_cc() {
  if (cond<C>()) {
    const auto e = static_cast<int8_t>(z180_fetch_arg8());
    z180_ctx.pc.w = static_cast<uint16_t>(z180_ctx.pc.w + e);
    z180_charge(z180_cycles[Z180_TABLE_EX][0x20 | (C << 3)]);
  } else {
    ++z180_ctx.pc.w;
  }
}

template <int C>
inline void op_jp_cc() {
  if (cond<C>()) {
    z180_ctx.pc.w = z180_fetch_arg16();
    z180_charge(z180_cycles[Z180_TABLE_EX][0xC2 | (C << 3)]);
  } else {
    z180_ctx.pc.w = static_cast<uint16_t>(z180_ctx.pc.w + 2);
  }
}

template <int C>
inline void op_call_cc() {
  if (cond<C>()) {
    z180_ea = z180_fetch_arg16();
    z180_push16(z180_ctx.pc.w);
    z180_ctx.pc.w = static_cast<uint16_t>(z180_ea);
    z180_charge(z180_cycles[Z180_TABLE_EX][0xC4 | (C << 3)]);
  } else {
    z180_ctx.pc.w = static_cast<uint16_t>(z180_ctx.pc.w + 2);
  }
}

template <int C>
inline void op_ret_cc() {
  if (cond<C>()) {
    z180_ctx.pc.w = z180_pop16();
    z180_charge(z180_cycles[Z180_TABLE_EX][0xC0 | (C << 3)]);
  }
}

// ---- The irregular opcodes (instructions.cpp) ------------------------------------------------------

// EX (SP),rr: both stack bytes are read before either is written.
void exchange_with_stack(z180_cell& rr);

void op_ld_bc_a();
void op_ld_de_a();
void op_ld_a_bc();
void op_ld_a_de();
void op_ld_nn_hl();
void op_ld_hl_nn();
void op_ld_nn_a();
void op_ld_a_nn();
void op_rlca();
void op_rrca();
void op_rla();
void op_rra();
void op_ex_af();
void op_djnz();
void op_jr();
void op_daa();
void op_cpl();
void op_scf();
void op_ccf();
void op_halt();
void op_ret();
void op_jp();
void op_call();
void op_out_n_a();
void op_in_a_n();
void op_exx();
void op_ex_sp_hl();
void op_jp_hl();
void op_ex_de_hl();
void op_di();
void op_ld_sp_hl();
void op_ei();

// The prefix bytes (decode.cpp).
void op_prefix_cb();
void op_prefix_dd();
void op_prefix_ed();
void op_prefix_fd();

}  // namespace z180

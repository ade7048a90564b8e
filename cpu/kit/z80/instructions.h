// Z80 instruction semantics, one small function per operation. The decoder
// (decode.cpp) charges the cycle table of the opcode before calling these;
// they add only the extra cycles of taken branches and repeats.
#pragma once

#include <cstdint>

#include "cpu/kit/z80/alu.h"
#include "cpu/kit/z80/internal.h"
#include "cpu/kit/z80/opcode_fields.h"

namespace z80 {

// Register field of an opcode: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, (6 is (HL)), 7 A.
template <int I>
inline uint8_t& reg() {
  return z80_fields::reg<I>(ctx);
}

// Under a DD or FD prefix H and L name the halves of the index register.
template <int I>
inline uint8_t& reg_xy(z80_pair& xy) {
  if constexpr (I == 4) return xy.h;
  else if constexpr (I == 5) return xy.l;
  else return reg<I>();
}

// Condition field: NZ Z NC C PO PE P M.
template <int C>
inline bool cond() {
  return z80_fields::cond<C>(ctx.af.l);
}

// The indexed address IX+d / IY+d; MEMPTR takes it.
inline uint16_t index_address(const z80_pair& xy) {
  const int8_t d = static_cast<int8_t>(arg8());
  const uint16_t ea = static_cast<uint16_t>(xy.w + d);
  ctx.wz.w = ea;
  return ea;
}

// ---- Loads ---------------------------------------------------------------------------

template <int D, int S>
inline void ld_r_r() {
  if constexpr (S == 6) reg<D>() = rm(ctx.hl.w);
  else if constexpr (D == 6) wm(ctx.hl.w, reg<S>());
  else reg<D>() = reg<S>();
}

template <int D, int S>
inline void ld_r_r_xy(z80_pair& xy) {
  if constexpr (S == 6) reg<D>() = rm(index_address(xy));  // LD H,(IX+d) loads the real H
  else if constexpr (D == 6) wm(index_address(xy), reg<S>());
  else reg_xy<D>(xy) = reg_xy<S>(xy);
}

template <int D>
inline void ld_r_n() {
  if constexpr (D == 6) wm(ctx.hl.w, arg8());
  else reg<D>() = arg8();
}

template <int D>
inline void ld_r_n_xy(z80_pair& xy) {
  if constexpr (D == 6) {
    const uint16_t ea = index_address(xy);  // the displacement comes before the byte
    wm(ea, arg8());
  } else {
    reg_xy<D>(xy) = arg8();
  }
}

// LD (BC),A / LD (DE),A: MEMPTR low = address + 1, high = A.
inline void ld_ind_a(uint16_t address) {
  wm(address, ctx.af.h);
  ctx.wz.w = static_cast<uint16_t>(((address + 1) & 0xFF) | (ctx.af.h << 8));
}
inline void ld_a_ind(uint16_t address) {
  ctx.af.h = rm(address);
  ctx.wz.w = static_cast<uint16_t>(address + 1);
}
inline void ld_nn_a() {
  const uint16_t nn = arg16();
  ld_ind_a(nn);
}
inline void ld_a_nn() {
  const uint16_t nn = arg16();
  ld_a_ind(nn);
}
inline void ld_nn_rp(uint16_t v) {
  const uint16_t nn = arg16();
  wm16(nn, v);
  ctx.wz.w = static_cast<uint16_t>(nn + 1);
}
inline uint16_t ld_rp_nn() {
  const uint16_t nn = arg16();
  ctx.wz.w = static_cast<uint16_t>(nn + 1);
  return rm16(nn);
}

// EX (SP),HL/IX/IY.
inline void ex_sp(z80_pair& rp) {
  const uint16_t v = rm16(ctx.sp.w);
  wm(static_cast<uint16_t>(ctx.sp.w + 1), rp.h);
  wm(ctx.sp.w, rp.l);
  rp.w = v;
  ctx.wz.w = v;
}

// ---- 8-bit arithmetic --------------------------------------------------------------

template <int Op, int S>
inline void alu_r() {
  if constexpr (S == 6) alu<Op>(rm(ctx.hl.w));
  else alu<Op>(reg<S>());
}

template <int Op, int S>
inline void alu_r_xy(z80_pair& xy) {
  if constexpr (S == 6) alu<Op>(rm(index_address(xy)));
  else alu<Op>(reg_xy<S>(xy));
}

template <int I>
inline void inc_r() {
  if constexpr (I == 6) wm(ctx.hl.w, alu_inc(rm(ctx.hl.w)));
  else reg<I>() = alu_inc(reg<I>());
}
template <int I>
inline void dec_r() {
  if constexpr (I == 6) wm(ctx.hl.w, alu_dec(rm(ctx.hl.w)));
  else reg<I>() = alu_dec(reg<I>());
}
template <int I>
inline void inc_r_xy(z80_pair& xy) {
  if constexpr (I == 6) {
    const uint16_t ea = index_address(xy);
    wm(ea, alu_inc(rm(ea)));
  } else {
    reg_xy<I>(xy) = alu_inc(reg_xy<I>(xy));
  }
}
template <int I>
inline void dec_r_xy(z80_pair& xy) {
  if constexpr (I == 6) {
    const uint16_t ea = index_address(xy);
    wm(ea, alu_dec(rm(ea)));
  } else {
    reg_xy<I>(xy) = alu_dec(reg_xy<I>(xy));
  }
}

// ---- Jumps, calls and returns --------------------------------------------------------

// A jump to itself (the idle loop a program waits for its interrupts in)
// changes nothing but the time and the refresh counter while nothing needs
// the execute loop: the run's remaining turns are counted at once, one M1
// and `op`'s cycles each, as HALT counts its NOPs. (JR $-2 behind a DD or FD
// prefix lands on the JR itself, whose turns are the ones counted.)
inline void idle_turns(uint8_t op) {
  const int turn = cycles[Z80_TABLE_OP][op];
  if (ctx.icount <= 0 || turn <= 0 || needs_attention(attention_mask())) return;
  const int n = (ctx.icount + turn - 1) / turn;
  ctx.r = static_cast<uint8_t>(ctx.r + n);
  ctx.icount -= n * turn;
  ctx.q_last = 0;  // the jump before the last turn wrote no flags
  ctx.prev_pc = ctx.pc.w;
}
inline void jp() {
  const uint16_t nn = arg16();
  // Unprefixed (its operand right after the opcode) and onto its own opcode.
  const bool to_itself = nn == ctx.prev_pc && static_cast<uint16_t>(ctx.pc.w - 3) == nn;
  ctx.pc.w = nn;
  ctx.wz.w = nn;
  if (to_itself) idle_turns(0xC3);
}
template <int C>
inline void jp_cc() {
  const uint16_t nn = arg16();
  ctx.wz.w = nn;
  if (cond<C>()) {
    ctx.pc.w = nn;
    if (nn <= ctx.prev_pc) pass_loop_turns(nn);
  }
}

inline void jr_taken(int8_t d, uint8_t op) {
  ctx.pc.w = static_cast<uint16_t>(ctx.pc.w + d);
  ctx.wz.w = ctx.pc.w;
  charge_extra(op);
}
inline void jr() {
  const int8_t d = static_cast<int8_t>(arg8());
  ctx.pc.w = static_cast<uint16_t>(ctx.pc.w + d);
  ctx.wz.w = ctx.pc.w;
  if (d == -2) idle_turns(0x18);
  else if (d < 0) pass_loop_turns(ctx.pc.w);
}
template <int C>
inline void jr_cc(uint8_t op) {
  const int8_t d = static_cast<int8_t>(arg8());
  if (cond<C>()) {
    jr_taken(d, op);
    if (d < 0) pass_loop_turns(ctx.pc.w);
  }
}
inline void djnz() {
  const int8_t d = static_cast<int8_t>(arg8());
  if (--ctx.bc.h) jr_taken(d, 0x10);
}

inline void call() {
  const uint16_t nn = arg16();
  ctx.wz.w = nn;
  push16(ctx.pc.w);
  ctx.pc.w = nn;
}
template <int C>
inline void call_cc(uint8_t op) {
  const uint16_t nn = arg16();
  ctx.wz.w = nn;
  if (cond<C>()) {
    push16(ctx.pc.w);
    ctx.pc.w = nn;
    charge_extra(op);
  }
}

inline void ret() {
  ctx.pc.w = pop16();
  ctx.wz.w = ctx.pc.w;
}
template <int C>
inline void ret_cc(uint8_t op) {
  if (cond<C>()) {
    ret();
    charge_extra(op);
  }
}

template <int P>
inline void rst() {
  push16(ctx.pc.w);
  ctx.pc.w = P;
  ctx.wz.w = P;
}

// ---- Ports of the unprefixed group ---------------------------------------------------

// IN A,(n): the port is A x 256 + n.
inline void in_a_n() {
  const uint16_t port = static_cast<uint16_t>((ctx.af.h << 8) | arg8());
  ctx.wz.w = static_cast<uint16_t>(port + 1);
  ctx.af.h = in(port);
}
inline void out_n_a() {
  const uint8_t n = arg8();
  out(static_cast<uint16_t>((ctx.af.h << 8) | n), ctx.af.h);
  ctx.wz.w = static_cast<uint16_t>(((n + 1) & 0xFF) | (ctx.af.h << 8));
}

// ---- Exchanges and control -------------------------------------------------------------

inline void ex_af() {
  const uint16_t t = ctx.af.w;
  ctx.af.w = ctx.af2.w;
  ctx.af2.w = t;
}
inline void exx() {
  uint16_t t = ctx.bc.w;
  ctx.bc.w = ctx.bc2.w;
  ctx.bc2.w = t;
  t = ctx.de.w;
  ctx.de.w = ctx.de2.w;
  ctx.de2.w = t;
  t = ctx.hl.w;
  ctx.hl.w = ctx.hl2.w;
  ctx.hl2.w = t;
}
inline void ex_de_hl() {
  const uint16_t t = ctx.de.w;
  ctx.de.w = ctx.hl.w;
  ctx.hl.w = t;
}

inline void halt() { ctx.halt = 1; }
inline void di() { ctx.iff1 = ctx.iff2 = 0; }
// EI: the instruction after it runs before any interrupt is accepted.
inline void ei() {
  ctx.iff1 = ctx.iff2 = 1;
  ctx.no_int = 1;
}

// ---- CB group --------------------------------------------------------------------------

// One CB opcode on a register or (HL): rotates/shifts, BIT, RES, SET.
template <int Op>
inline void cb_op() {
  constexpr int group = Op >> 6;
  constexpr int y = (Op >> 3) & 7;
  constexpr int z = Op & 7;
  if constexpr (z == 6) {
    const uint16_t hl = ctx.hl.w;
    const uint8_t v = rm(hl);
    if constexpr (group == 0) wm(hl, alu_shift<y>(v));
    else if constexpr (group == 1) alu_bit<y>(v, ctx.wz.h);  // bits 5 and 3 from MEMPTR
    else if constexpr (group == 2) wm(hl, static_cast<uint8_t>(v & ~(1u << y)));
    else wm(hl, static_cast<uint8_t>(v | (1u << y)));
  } else {
    uint8_t& r = reg<z>();
    if constexpr (group == 0) r = alu_shift<y>(r);
    else if constexpr (group == 1) alu_bit<y>(r, r);
    else if constexpr (group == 2) r = static_cast<uint8_t>(r & ~(1u << y));
    else r = static_cast<uint8_t>(r | (1u << y));
  }
}

// DD CB d op / FD CB d op on the byte at `ea`: the result also goes to the
// register of the low field unless it is 6 (undocumented).
template <int Op>
inline void xycb_op(uint16_t ea) {
  constexpr int group = Op >> 6;
  constexpr int y = (Op >> 3) & 7;
  constexpr int z = Op & 7;
  const uint8_t v = rm(ea);
  if constexpr (group == 1) {
    alu_bit<y>(v, static_cast<uint8_t>(ea >> 8));  // bits 5 and 3 from the address
  } else {
    uint8_t r;
    if constexpr (group == 0) r = alu_shift<y>(v);
    else if constexpr (group == 2) r = static_cast<uint8_t>(v & ~(1u << y));
    else r = static_cast<uint8_t>(v | (1u << y));
    wm(ea, r);
    if constexpr (z != 6) reg<z>() = r;
  }
}

// ---- ED group (instructions.cpp) ---------------------------------------------------------

void execute_ed(uint8_t op);

}  // namespace z80

// The extended instructions after ED: the Z80's ED group and the Z180's
// additions (IN0, OUT0, TST, TSTIO, MLT, the OTIM family and SLP). The
// dispatch has charged the ED table entry and PC points after the opcode;
// the repeating block forms charge their extra table entry when they go
// round again. Register field 6 of IN0, OUT0, IN (C) and OUT (C) reads a
// port for nothing or writes 0.
//
// Port addresses: IN0, OUT0, TSTIO and the OTIM family use an 8-bit port
// number with upper byte 0; IN (C), OUT (C) and the Z80 block I/O use BC.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/cores/z180/instructions.h"

namespace z180 {

// ---- Input and output ---------------------------------------------------------------------

// IN0 r,(n): flags from the value as IN r,(C) sets them; IN0 (n) only reads.
template <int I>
inline void op_in0() {
  const uint8_t v = z180_port_in(z180_fetch_arg8());
  if constexpr (I != 6) {
    reg<I>() = v;
    F() = static_cast<uint8_t>((F() & CF) | z180_szp[v]);
  }
}

template <int I>
inline void op_out0() {
  const uint8_t n = z180_fetch_arg8();
  if constexpr (I == 6) z180_port_out(n, 0);
  else z180_port_out(n, reg<I>());
}

template <int I>
inline void op_in_c() {
  const uint8_t v = z180_port_in(z180_ctx.bc.w);
  if constexpr (I != 6) reg<I>() = v;
  F() = static_cast<uint8_t>((F() & CF) | z180_szp[v]);
}

template <int I>
inline void op_out_c() {
  if constexpr (I == 6) z180_port_out(z180_ctx.bc.w, 0);
  else z180_port_out(z180_ctx.bc.w, reg<I>());
}

// ---- Tests ---------------------------------------------------------------------------------------

// TST: A AND s with A kept; H set, N and C cleared.
inline void test_a(uint8_t v) { F() = static_cast<uint8_t>(z180_szp[A() & v] | HF); }

template <int I>
inline void op_tst() {
  test_a(load<I>());
}

// ---- 16-bit arithmetic and loads --------------------------------------------------------------------
// ADC HL and SBC HL: S and Z of the 16-bit result, H out of bit 11, PV the
// signed overflow, C out of bit 15; F5 and F3 cleared.

inline void add_or_subtract_hl(unsigned v, bool subtract) {
  const unsigned hl = z180_ctx.hl.w;
  const unsigned c = F() & CF;
  const unsigned r = subtract ? hl - v - c : hl + v + c;
  const auto w = static_cast<uint16_t>(r);
  const unsigned overflow = subtract ? (hl ^ v) & (hl ^ r) : ~(hl ^ v) & (hl ^ r);
  F() = static_cast<uint8_t>(((w >> 8) & SF) | (w == 0 ? ZF : 0) | (((hl ^ v ^ r) >> 8) & HF) |
                             ((overflow >> 13) & PF) | (subtract ? NF : 0) | ((r >> 16) & CF));
  z180_ctx.hl.w = w;
}

template <int P>
inline void op_sbc_hl() {
  add_or_subtract_hl(pair<P>().w, true);
}

template <int P>
inline void op_adc_hl() {
  add_or_subtract_hl(pair<P>().w, false);
}

template <int P>
inline void op_ld_nn_rr() {
  z180_ea = z180_fetch_arg16();
  z180_write16(static_cast<uint16_t>(z180_ea), pair<P>().w);
}

template <int P>
inline void op_ld_rr_nn_indirect() {
  z180_ea = z180_fetch_arg16();
  pair<P>().w = z180_read16(static_cast<uint16_t>(z180_ea));
}

// MLT rr: the unsigned product of the pair's two bytes; flags unchanged.
template <int P>
inline void op_mlt() {
  z180_cell& rr = pair<P>();
  rr.w = static_cast<uint16_t>(rr.h * rr.l);
}

template <int Mode>
inline void op_im() {
  z180_ctx.im = Mode;
}

// ---- The irregular extended opcodes (instructions_ed.cpp) ------------------------------------------

void op_tst_n();
void op_tstio();
void op_neg();
void op_rrd();
void op_rld();
void op_ld_i_a();
void op_ld_r_a();
void op_ld_a_i();
void op_ld_a_r();
void op_retn();
void op_reti();
void op_slp();

void op_ldi();
void op_ldd();
void op_ldir();
void op_lddr();
void op_cpi();
void op_cpd();
void op_cpir();
void op_cpdr();
void op_ini();
void op_ind();
void op_inir();
void op_indr();
void op_outi();
void op_outd();
void op_otir();
void op_otdr();
void op_otim();
void op_otdm();
void op_otimr();
void op_otdmr();

}  // namespace z180

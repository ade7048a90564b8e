// The index forms after DD (IX) and FD (IY): X is 0 for IX and 1 for IY.
// Under the prefix the register fields 4 and 5 name the halves of the index
// register and the memory field names (IX+d), where H and L are the
// registers themselves. Every index form adds one refresh step of its own
// on top of the two fetches, so it advances R by 3. The bytes that name no
// index register run the unprefixed routine (decode.cpp).
#pragma once

#include <cstdint>

#include "cpu/cores/z180/instructions.h"

namespace z180 {

template <int X>
inline z180_cell& xy() {
  if constexpr (X == 0) return z180_ctx.ix;
  else return z180_ctx.iy;
}

inline void index_refresh() { ++z180_ctx.r; }

// IX + d: the displacement is the first operand byte, signed; the sum wraps
// at 64 KB and is kept in `z180_ea`.
template <int X>
inline uint16_t index_address() {
  const auto d = static_cast<int8_t>(z180_fetch_arg8());
  z180_ea = static_cast<uint16_t>(xy<X>().w + d);
  return static_cast<uint16_t>(z180_ea);
}

// Register field under the prefix: 4 the high half, 5 the low half.
template <int X, int I>
inline uint8_t& reg_xy() {
  if constexpr (I == 4) return xy<X>().h;
  else if constexpr (I == 5) return xy<X>().l;
  else return reg<I>();
}

// ---- Loads -----------------------------------------------------------------------------------

template <int X>
inline void op_ld_xy_nn() {
  index_refresh();
  xy<X>().w = z180_fetch_arg16();
}

template <int X>
inline void op_ld_nn_xy() {
  index_refresh();
  z180_ea = z180_fetch_arg16();
  z180_write16(static_cast<uint16_t>(z180_ea), xy<X>().w);
}

template <int X>
inline void op_ld_xy_at_nn() {
  index_refresh();
  z180_ea = z180_fetch_arg16();
  xy<X>().w = z180_read16(static_cast<uint16_t>(z180_ea));
}

// LD between registers where one side is a half (LD IXH,IXH included).
template <int X, int D, int S>
inline void op_ld_half() {
  index_refresh();
  reg_xy<X, D>() = reg_xy<X, S>();
}

template <int X, int D>
inline void op_ld_half_n() {
  index_refresh();
  reg_xy<X, D>() = z180_fetch_arg8();
}

template <int X, int D>
inline void op_ld_r_indexed() {
  index_refresh();
  reg<D>() = z180_read8(index_address<X>());
}

template <int X, int S>
inline void op_ld_indexed_r() {
  index_refresh();
  z180_write8(index_address<X>(), reg<S>());
}

// LD (IX+d),n: d first, then n, then the write.
template <int X>
inline void op_ld_indexed_n() {
  index_refresh();
  const uint16_t a = index_address<X>();
  z180_write8(a, z180_fetch_arg8());
}

// ---- Arithmetic -------------------------------------------------------------------------------------

template <int X, int Op, int S>
inline void op_alu_half() {
  index_refresh();
  alu<Op>(reg_xy<X, S>());
}

template <int X, int Op>
inline void op_alu_indexed() {
  index_refresh();
  alu<Op>(z180_read8(index_address<X>()));
}

template <int X, int I>
inline void op_inc_half() {
  index_refresh();
  uint8_t& r = reg_xy<X, I>();
  r = static_cast<uint8_t>(r + 1);
  F() = static_cast<uint8_t>((F() & CF) | z180_szhv_inc[r]);
}

template <int X, int I>
inline void op_dec_half() {
  index_refresh();
  uint8_t& r = reg_xy<X, I>();
  r = static_cast<uint8_t>(r - 1);
  F() = static_cast<uint8_t>((F() & CF) | z180_szhv_dec[r]);
}

// One read of the byte, then one write of the new value.
template <int X>
inline void op_inc_indexed() {
  index_refresh();
  const uint16_t a = index_address<X>();
  const auto v = static_cast<uint8_t>(z180_read8(a) + 1);
  F() = static_cast<uint8_t>((F() & CF) | z180_szhv_inc[v]);
  z180_write8(a, v);
}

template <int X>
inline void op_dec_indexed() {
  index_refresh();
  const uint16_t a = index_address<X>();
  const auto v = static_cast<uint8_t>(z180_read8(a) - 1);
  F() = static_cast<uint8_t>((F() & CF) | z180_szhv_dec[v]);
  z180_write8(a, v);
}

template <int X>
inline void op_inc_xy() {
  index_refresh();
  ++xy<X>().w;
}

template <int X>
inline void op_dec_xy() {
  index_refresh();
  --xy<X>().w;
}

// ADD IX,rr with pair field 2 naming IX itself; flags as ADD HL,rr.
template <int X, int P>
inline void op_add_xy() {
  index_refresh();
  z180_cell& r = xy<X>();
  const unsigned v = P == 2 ? r.w : pair<P>().w;
  r.w = add16_flags(r.w, v);
}

// ---- Stack and jumps -------------------------------------------------------------------------------

template <int X>
inline void op_pop_xy() {
  index_refresh();
  xy<X>().w = z180_pop16();
}

template <int X>
inline void op_push_xy() {
  index_refresh();
  z180_push16(xy<X>().w);
}

template <int X>
inline void op_ex_sp_xy() {
  index_refresh();
  exchange_with_stack(xy<X>());
}

template <int X>
inline void op_jp_xy() {
  index_refresh();
  z180_ctx.pc.w = xy<X>().w;
}

template <int X>
inline void op_ld_sp_xy() {
  index_refresh();
  z180_ctx.sp.w = xy<X>().w;
}

// ---- DD CB d op -------------------------------------------------------------------------------------
// d and then op are operand fetches (no refresh step for op); op is charged
// from the indexed bit table, which carries the whole cost.

template <int X>
inline void op_prefix_xycb() {
  index_refresh();
  index_address<X>();
  const uint8_t op = z180_fetch_arg8();
  z180_charge(z180_cycles[Z180_TABLE_XYCB][op]);
  z180_ops_xycb[op]();
}

}  // namespace z180

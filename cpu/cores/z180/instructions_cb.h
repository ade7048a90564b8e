// The bit group: the instructions after CB (rotate and shift, BIT, RES and
// SET on B, C, D, E, H, L, (HL) and A) and their indexed forms DD CB d op and
// FD CB d op. One routine per operation, with the kind, the bit number and
// the operand slot fixed in it; the dispatch has charged the cycles and PC
// points at the next instruction. The indexed routines serve both prefixes:
// they reach memory only through `z180_ea`, which holds IX + d or IY + d.
//
// Kinds of the rotate and shift column (bits 5-3 of the opcode): RLC RRC RL
// RR SLA SRA SLL SRL. SLL, undefined on the chip, shifts left and sets bit 0.
#pragma once

#include <cstdint>

#include "cpu/cores/z180/instructions.h"

namespace z180 {

// ---- Rotates and shifts ---------------------------------------------------------------

struct shifted {
  uint8_t value;
  uint8_t carry;  // 0 or CF
};

template <int Kind>
inline shifted rotate_or_shift(uint8_t v) {
  const auto c = static_cast<unsigned>(F() & CF);
  const uint8_t out7 = v >> 7;
  const uint8_t out0 = v & 1;
  if constexpr (Kind == 0) return {static_cast<uint8_t>((v << 1) | out7), out7};
  else if constexpr (Kind == 1) return {static_cast<uint8_t>((v >> 1) | (v << 7)), out0};
  else if constexpr (Kind == 2) return {static_cast<uint8_t>((v << 1) | c), out7};
  else if constexpr (Kind == 3) return {static_cast<uint8_t>((v >> 1) | (c << 7)), out0};
  else if constexpr (Kind == 4) return {static_cast<uint8_t>(v << 1), out7};
  else if constexpr (Kind == 5) return {static_cast<uint8_t>((v >> 1) | (v & 0x80)), out0};
  else if constexpr (Kind == 6) return {static_cast<uint8_t>((v << 1) | 1), out7};
  else return {static_cast<uint8_t>(v >> 1), out0};
}

// S, Z, F5, F3 and even parity from the result, H and N cleared, C the bit
// shifted out.
template <int Kind>
inline uint8_t shift_with_flags(uint8_t v) {
  const shifted s = rotate_or_shift<Kind>(v);
  F() = static_cast<uint8_t>(z180_szp[s.value] | s.carry);
  return s.value;
}

template <int Kind, int I>
inline void op_shift() {
  store<I>(shift_with_flags<Kind>(load<I>()));
}

// ---- BIT, RES and SET ---------------------------------------------------------------------

// C kept, H set, N cleared; Z and PV when the bit is 0; S, F5 and F3 only
// when the tested bit is bit 7, 5 or 3 and set.
template <int Bit>
inline uint8_t bit_flags(uint8_t v) {
  return static_cast<uint8_t>((F() & CF) | HF | z180_sz_bit[v & (1u << Bit)]);
}

template <int Bit, int I>
inline void op_bit() {
  F() = bit_flags<Bit>(load<I>());
}

template <int Bit, int I>
inline void op_res() {
  store<I>(static_cast<uint8_t>(load<I>() & ~(1u << Bit)));
}

template <int Bit, int I>
inline void op_set() {
  store<I>(static_cast<uint8_t>(load<I>() | (1u << Bit)));
}

// ---- Indexed forms ------------------------------------------------------------------------------
// One read at the effective address; every group but BIT then leaves the
// result in the register of a slot other than 6 (H and L themselves) and
// writes it back.

template <int I>
inline void store_indexed(uint8_t v) {
  if constexpr (I != 6) reg<I>() = v;
  z180_write8(static_cast<uint16_t>(z180_ea), v);
}

inline uint8_t load_indexed() { return z180_read8(static_cast<uint16_t>(z180_ea)); }

template <int Kind, int I>
inline void op_shift_indexed() {
  store_indexed<I>(shift_with_flags<Kind>(load_indexed()));
}

// Every slot is the memory slot: F5 and F3 are bits 13 and 11 of the
// effective address, never of the tested value.
template <int Bit>
inline void op_bit_indexed() {
  const uint8_t f = bit_flags<Bit>(load_indexed());
  F() = static_cast<uint8_t>((f & ~(F5 | F3)) | ((z180_ea >> 8) & (F5 | F3)));
}

template <int Bit, int I>
inline void op_res_indexed() {
  store_indexed<I>(static_cast<uint8_t>(load_indexed() & ~(1u << Bit)));
}

template <int Bit, int I>
inline void op_set_indexed() {
  store_indexed<I>(static_cast<uint8_t>(load_indexed() | (1u << Bit)));
}

}  // namespace z180

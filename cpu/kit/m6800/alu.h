// Private to the 6800-family interpreter: bus accesses, the stack, and the
// condition-code arithmetic shared by the instructions.
#pragma once

#include <cstdint>

#include "cpu/kit/bus.h"
#include "cpu/kit/m6800/core.h"
#include "cpu/kit/motorola_cc.h"

namespace m6800_core {

// ---- Bus ------------------------------------------------------------------------

// Bytes and big-endian words, data and operands.
using namespace cpu_kit_bus_be;

// The stack pointer addresses the next free byte: a push stores, then
// decrements; a pull increments, then loads.
inline void push8(m6800_context& r, uint8_t v) { wr(r.s--, v); }
inline void push16(m6800_context& r, uint16_t v) {
  push8(r, static_cast<uint8_t>(v));
  push8(r, static_cast<uint8_t>(v >> 8));
}
inline uint8_t pull8(m6800_context& r) { return rd(++r.s); }
inline uint16_t pull16(m6800_context& r) {
  const uint8_t hi = pull8(r);
  return static_cast<uint16_t>((hi << 8) | pull8(r));
}

inline uint16_t d_of(const m6800_context& r) { return static_cast<uint16_t>((r.a << 8) | r.b); }
inline void set_d(m6800_context& r, uint16_t v) {
  r.a = static_cast<uint8_t>(v >> 8);
  r.b = static_cast<uint8_t>(v);
}

// ---- Condition codes --------------------------------------------------------------

inline void set_flags(m6800_context& r, uint8_t mask, uint8_t flags) {
  r.cc = static_cast<uint8_t>((r.cc & ~mask) | flags | CC_ONES);
}
inline uint8_t nz8(uint8_t v) { return static_cast<uint8_t>(((v & 0x80) ? CC_N : 0) | (v ? 0 : CC_Z)); }
inline uint8_t nz16(uint16_t v) { return static_cast<uint8_t>(((v & 0x8000) ? CC_N : 0) | (v ? 0 : CC_Z)); }

// Loads, stores, AND, OR, EOR, BIT, TST-like results: N and Z, V cleared.
inline void logic8(m6800_context& r, uint8_t v) { set_flags(r, CC_N | CC_Z | CC_V, nz8(v)); }
inline void logic16(m6800_context& r, uint16_t v) { set_flags(r, CC_N | CC_Z | CC_V, nz16(v)); }

static_assert(CC_H == motorola_cc::H && CC_N == motorola_cc::N && CC_Z == motorola_cc::Z && CC_V == motorola_cc::V &&
              CC_C == motorola_cc::C);
inline uint8_t add8(m6800_context& r, uint8_t a, uint8_t b, unsigned carry) {
  return motorola_cc::add<uint8_t, CC_ONES>(r.cc, a, b, carry);
}

// SUB, SBC, CMP, NEG: C is the borrow; H is left alone.
inline uint8_t sub8(m6800_context& r, uint8_t a, uint8_t b, unsigned borrow) {
  return motorola_cc::sub<uint8_t, CC_ONES>(r.cc, a, b, borrow);
}

inline uint16_t add16(m6800_context& r, uint16_t a, uint16_t b) {
  return motorola_cc::add<uint16_t, CC_ONES>(r.cc, a, b, 0);
}

inline uint16_t sub16(m6800_context& r, uint16_t a, uint16_t b) {
  return motorola_cc::sub<uint16_t, CC_ONES>(r.cc, a, b, 0);
}

// ---- Read-modify-write group (0x40-0x7F) -------------------------------------------
// Shifts and rotates set V to N xor C after the operation.

inline uint8_t shift_flags(uint8_t res, bool carry) {
  uint8_t f = nz8(res);
  if (carry) f |= CC_C;
  if (((f & CC_N) != 0) != carry) f |= CC_V;
  return f;
}

inline uint8_t alu_neg(m6800_context& r, uint8_t v) { return sub8(r, 0, v, 0); }
inline uint8_t alu_com(m6800_context& r, uint8_t v) {
  const auto res = static_cast<uint8_t>(~v);
  set_flags(r, CC_N | CC_Z | CC_V | CC_C, static_cast<uint8_t>(nz8(res) | CC_C));
  return res;
}
inline uint8_t alu_lsr(m6800_context& r, uint8_t v) {
  const auto res = static_cast<uint8_t>(v >> 1);
  set_flags(r, CC_N | CC_Z | CC_V | CC_C, shift_flags(res, v & 1));
  return res;
}
inline uint8_t alu_ror(m6800_context& r, uint8_t v) {
  const auto res = static_cast<uint8_t>((v >> 1) | ((r.cc & CC_C) ? 0x80 : 0));
  set_flags(r, CC_N | CC_Z | CC_V | CC_C, shift_flags(res, v & 1));
  return res;
}
inline uint8_t alu_asr(m6800_context& r, uint8_t v) {
  const auto res = static_cast<uint8_t>((v >> 1) | (v & 0x80));
  set_flags(r, CC_N | CC_Z | CC_V | CC_C, shift_flags(res, v & 1));
  return res;
}
inline uint8_t alu_asl(m6800_context& r, uint8_t v) {
  const auto res = static_cast<uint8_t>(v << 1);
  set_flags(r, CC_N | CC_Z | CC_V | CC_C, shift_flags(res, v & 0x80));
  return res;
}
inline uint8_t alu_rol(m6800_context& r, uint8_t v) {
  const auto res = static_cast<uint8_t>((v << 1) | ((r.cc & CC_C) ? 1 : 0));
  set_flags(r, CC_N | CC_Z | CC_V | CC_C, shift_flags(res, v & 0x80));
  return res;
}
// INC / DEC: V on the step across 0x7F/0x80; C is left alone.
inline uint8_t alu_dec(m6800_context& r, uint8_t v) {
  const auto res = static_cast<uint8_t>(v - 1);
  set_flags(r, CC_N | CC_Z | CC_V, static_cast<uint8_t>(nz8(res) | (v == 0x80 ? CC_V : 0)));
  return res;
}
inline uint8_t alu_inc(m6800_context& r, uint8_t v) {
  const auto res = static_cast<uint8_t>(v + 1);
  set_flags(r, CC_N | CC_Z | CC_V, static_cast<uint8_t>(nz8(res) | (v == 0x7F ? CC_V : 0)));
  return res;
}
inline void alu_tst(m6800_context& r, uint8_t v) { set_flags(r, CC_N | CC_Z | CC_V | CC_C, nz8(v)); }
inline uint8_t alu_clr(m6800_context& r) {
  set_flags(r, CC_N | CC_Z | CC_V | CC_C, CC_Z);
  return 0;
}

// DAA: 6 for a low digit above 9 or after H, 0x60 for a high digit above 9
// (or above 8 with a low digit above 9) or after C, which then stays set.
// V, which the manual leaves undefined, is the overflow of that addition.
inline uint8_t alu_daa(m6800_context& r, uint8_t a) {
  const unsigned lo = a & 0x0F, hi = a >> 4;
  unsigned correction = 0;
  bool carry = r.cc & CC_C;
  if ((r.cc & CC_H) || lo > 9) correction |= 0x06;
  if (carry || hi > 9 || (hi > 8 && lo > 9)) {
    correction |= 0x60;
    carry = true;
  }
  const unsigned t = a + correction;
  const auto res = static_cast<uint8_t>(t);
  uint8_t f = nz8(res);
  if (~(a ^ correction) & (a ^ t) & 0x80) f |= CC_V;
  if (carry) f |= CC_C;
  set_flags(r, CC_N | CC_Z | CC_V | CC_C, f);
  return res;
}

}  // namespace m6800_core

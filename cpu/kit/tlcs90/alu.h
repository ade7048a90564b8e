// Private to the TLCS-90 interpreter: arithmetic and the flags it sets
// (S Z H V N C; X follows the carry of the operation; I is never touched).
#pragma once

#include <cstdint>

#include "cpu/kit/tlcs90/core.h"

namespace t90_core {

inline bool parity_even(unsigned v) {
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return !(v & 1);
}

inline uint8_t sz8(uint8_t r) { return static_cast<uint8_t>((r & 0x80) | (r == 0 ? FLAG_Z : 0)); }
inline uint8_t sz16(uint16_t r) { return static_cast<uint8_t>(((r >> 8) & 0x80) | (r == 0 ? FLAG_Z : 0)); }
inline uint8_t keep(uint8_t f, uint8_t mask) { return static_cast<uint8_t>(f & mask); }
inline uint8_t carry_bits(bool c) { return c ? (FLAG_C | FLAG_X) : 0; }

// ADD ADC SUB SBC AND XOR OR CP on 8 bits; returns the result (CP: a).
inline uint8_t alu8(uint8_t& f, int op, uint8_t a, uint8_t b) {
  const unsigned cy = f & FLAG_C;
  const uint8_t kept = keep(f, FLAG_I);
  switch (op) {
    case 0: case 1: {  // ADD, ADC
      const unsigned c = op == 1 ? cy : 0;
      const unsigned t = a + b + c;
      const auto r = static_cast<uint8_t>(t);
      f = static_cast<uint8_t>(kept | sz8(r) | ((((a & 0x0F) + (b & 0x0F) + c) & 0x10) ? FLAG_H : 0) |
                               ((~(a ^ b) & (a ^ r) & 0x80) ? FLAG_V : 0) | carry_bits(t > 0xFF));
      return r;
    }
    case 2: case 3: case 7: {  // SUB, SBC, CP
      const unsigned c = op == 3 ? cy : 0;
      const int t = a - b - static_cast<int>(c);
      const auto r = static_cast<uint8_t>(t);
      f = static_cast<uint8_t>(kept | sz8(r) | FLAG_N | (((a & 0x0F) - (b & 0x0F) - static_cast<int>(c)) < 0 ? FLAG_H : 0) |
                               (((a ^ b) & (a ^ r) & 0x80) ? FLAG_V : 0) | carry_bits(t < 0));
      return op == 7 ? a : r;
    }
    case 4: {
      const uint8_t r = a & b;
      f = static_cast<uint8_t>(kept | sz8(r) | FLAG_H | (parity_even(r) ? FLAG_V : 0));
      return r;
    }
    case 5: {
      const uint8_t r = a ^ b;
      f = static_cast<uint8_t>(kept | sz8(r) | (parity_even(r) ? FLAG_V : 0));
      return r;
    }
    default: {
      const uint8_t r = a | b;
      f = static_cast<uint8_t>(kept | sz8(r) | (parity_even(r) ? FLAG_V : 0));
      return r;
    }
  }
}

// The same on 16 bits (H from bit 11, V overflow for the arithmetic, V
// cleared by the logical ones).
inline uint16_t alu16(uint8_t& f, int op, uint16_t a, uint16_t b) {
  const unsigned cy = f & FLAG_C;
  const uint8_t kept = keep(f, FLAG_I);
  switch (op) {
    case 0: case 1: {
      const unsigned c = op == 1 ? cy : 0;
      const unsigned t = a + b + c;
      const auto r = static_cast<uint16_t>(t);
      f = static_cast<uint8_t>(kept | sz16(r) | ((((a & 0xFFF) + (b & 0xFFF) + c) & 0x1000) ? FLAG_H : 0) |
                               ((~(a ^ b) & (a ^ r) & 0x8000) ? FLAG_V : 0) | carry_bits(t > 0xFFFF));
      return r;
    }
    case 2: case 3: case 7: {
      const unsigned c = op == 3 ? cy : 0;
      const int t = a - b - static_cast<int>(c);
      const auto r = static_cast<uint16_t>(t);
      f = static_cast<uint8_t>(kept | sz16(r) | FLAG_N | (((a & 0xFFF) - (b & 0xFFF) - static_cast<int>(c)) < 0 ? FLAG_H : 0) |
                               (((a ^ b) & (a ^ r) & 0x8000) ? FLAG_V : 0) | carry_bits(t < 0));
      return op == 7 ? a : r;
    }
    case 4: f = static_cast<uint8_t>(kept | sz16(a & b) | FLAG_H); return a & b;
    case 5: f = static_cast<uint8_t>(kept | sz16(a ^ b)); return a ^ b;
    default: f = static_cast<uint8_t>(kept | sz16(a | b)); return a | b;
  }
}

// INC / DEC on 8 bits: C is kept, X takes the carry out of bit 7.
inline uint8_t inc8(uint8_t& f, uint8_t v) {
  const auto r = static_cast<uint8_t>(v + 1);
  f = static_cast<uint8_t>(keep(f, FLAG_I | FLAG_C) | sz8(r) | ((r & 0x0F) == 0 ? FLAG_H : 0) | (r == 0x80 ? FLAG_V : 0) |
                           (r == 0 ? FLAG_X : 0));
  return r;
}
inline uint8_t dec8(uint8_t& f, uint8_t v) {
  const auto r = static_cast<uint8_t>(v - 1);
  f = static_cast<uint8_t>(keep(f, FLAG_I | FLAG_C) | sz8(r) | FLAG_N | ((v & 0x0F) == 0 ? FLAG_H : 0) |
                           (v == 0x80 ? FLAG_V : 0) | (v == 0 ? FLAG_X : 0));
  return r;
}
// INCW / DECW on memory words: the same on 16 bits.
inline uint16_t inc16(uint8_t& f, uint16_t v) {
  const auto r = static_cast<uint16_t>(v + 1);
  f = static_cast<uint8_t>(keep(f, FLAG_I | FLAG_C) | sz16(r) | (r == 0x8000 ? FLAG_V : 0) | (r == 0 ? FLAG_X : 0));
  return r;
}
inline uint16_t dec16(uint8_t& f, uint16_t v) {
  const auto r = static_cast<uint16_t>(v - 1);
  f = static_cast<uint8_t>(keep(f, FLAG_I | FLAG_C) | sz16(r) | FLAG_N | (v == 0x8000 ? FLAG_V : 0) |
                           (v == 0 ? FLAG_X : 0));
  return r;
}

// RLC RRC RL RR SLA SRA SLL SRL: S Z, H and N cleared, V parity, C and X the bit shifted out.
inline uint8_t shift8(uint8_t& f, int op, uint8_t v) {
  const bool cy = f & FLAG_C;
  uint8_t r;
  bool out;
  switch (op) {
    case 0: out = v & 0x80; r = static_cast<uint8_t>((v << 1) | (v >> 7)); break;
    case 1: out = v & 0x01; r = static_cast<uint8_t>((v >> 1) | (v << 7)); break;
    case 2: out = v & 0x80; r = static_cast<uint8_t>((v << 1) | (cy ? 1 : 0)); break;
    case 3: out = v & 0x01; r = static_cast<uint8_t>((v >> 1) | (cy ? 0x80 : 0)); break;
    case 4: case 6: out = v & 0x80; r = static_cast<uint8_t>(v << 1); break;
    case 5: out = v & 0x01; r = static_cast<uint8_t>((v >> 1) | (v & 0x80)); break;
    default: out = v & 0x01; r = static_cast<uint8_t>(v >> 1); break;
  }
  f = static_cast<uint8_t>(keep(f, FLAG_I) | sz8(r) | (parity_even(r) ? FLAG_V : 0) | carry_bits(out));
  return r;
}

// BIT: Z set when the bit is 0, H set, N cleared, C kept.
inline void test_bit(uint8_t& f, int b, uint8_t v) {
  const bool set = (v >> b) & 1;
  f = static_cast<uint8_t>(keep(f, FLAG_I | FLAG_C | FLAG_X) | FLAG_H | (set ? (b == 7 ? FLAG_S : 0) : (FLAG_Z | FLAG_V)));
}

}  // namespace t90_core

// The Z80 instruction set's published flag rules that need no processor
// state: parity, the sign/zero copy of a byte, the flags of an 8-bit add or
// subtract with carry, and the decimal adjust. The kit's Z80 builds its
// flags from them, and so can other cores that execute the Z80 instruction
// set (the Z180 builds its flag tables from them).
//
// Bits 5 and 3 of F (F5, F3) are copies of the result's bits 5 and 3 in
// every rule here.
#pragma once

#include <bit>
#include <cstdint>

namespace z80_rules {

inline constexpr uint8_t SF = 0x80;
inline constexpr uint8_t ZF = 0x40;
inline constexpr uint8_t F5 = 0x20;
inline constexpr uint8_t HF = 0x10;
inline constexpr uint8_t F3 = 0x08;
inline constexpr uint8_t PF = 0x04;  // parity / overflow
inline constexpr uint8_t NF = 0x02;
inline constexpr uint8_t CF = 0x01;

inline constexpr bool even_parity(uint8_t v) { return (std::popcount(v) & 1) == 0; }

// S, Z, F5 and F3 of a byte result.
inline constexpr uint8_t sz(uint8_t v) {
  return static_cast<uint8_t>((v & (SF | F5 | F3)) | (v == 0 ? ZF : 0));
}

// The same with P/V set for even parity (logical operations, rotates, IN).
inline constexpr uint8_t szp(uint8_t v) { return static_cast<uint8_t>(sz(v) | (even_parity(v) ? PF : 0)); }

// F after a + v + carry (carry 0 or 1): H is the carry out of bit 3, C the
// carry out of bit 7, P/V the signed overflow.
inline constexpr uint8_t add_flags(uint8_t a, uint8_t v, unsigned carry) {
  const unsigned r = unsigned{a} + v + carry;
  return static_cast<uint8_t>(sz(static_cast<uint8_t>(r)) | ((r >> 8) & CF) | ((a ^ v ^ r) & HF) |
                              (((a ^ r) & (v ^ r) & 0x80) >> 5));
}

// F after a - v - borrow (borrow 0 or 1): N set, H the borrow from bit 4,
// C the borrow, P/V the signed overflow.
inline constexpr uint8_t sub_flags(uint8_t a, uint8_t v, unsigned borrow) {
  const unsigned r = unsigned{a} - v - borrow;
  return static_cast<uint8_t>(sz(static_cast<uint8_t>(r)) | NF | ((r >> 8) & CF) | ((a ^ v ^ r) & HF) |
                              (((a ^ v) & (a ^ r) & 0x80) >> 5));
}

// DAA: A and F after the decimal adjust of A with the flags f before it, as
// AF (A in the high byte). The correction is 06h when H is set or the low
// digit is above 9, plus 60h when C is set or A is above 99h; it is added
// after an addition (N clear) and subtracted after a subtraction (N set).
inline constexpr uint16_t daa(uint8_t a, uint8_t f) {
  uint8_t diff = 0;
  uint8_t carry = f & CF;
  if ((f & HF) || (a & 0x0F) > 9) diff |= 0x06;
  if (carry || a > 0x99) {
    diff |= 0x60;
    carry = CF;
  }
  uint8_t r;
  uint8_t half;
  if (f & NF) {
    r = static_cast<uint8_t>(a - diff);
    half = ((f & HF) && (a & 0x0F) < 6) ? HF : 0;
  } else {
    r = static_cast<uint8_t>(a + diff);
    half = (a & 0x0F) > 9 ? HF : 0;
  }
  const uint8_t flags = static_cast<uint8_t>(szp(r) | (f & NF) | half | carry);
  return static_cast<uint16_t>((r << 8) | flags);
}

}  // namespace z80_rules

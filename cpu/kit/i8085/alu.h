// Private to the 8085 interpreter: the accumulator arithmetic and the flags
// it sets (Intel's 8085 user's manual, instruction set chapter).
#pragma once

#include <array>
#include <cstdint>

#include "cpu/kit/i8085/core.h"

namespace i8085_core {

// S, Z and P of each result byte.
constexpr std::array<uint8_t, 256> make_szp() {
  std::array<uint8_t, 256> t{};
  for (unsigned v = 0; v < 256; ++v) {
    uint8_t f = (v & 0x80) ? FLAG_S : 0;
    if (v == 0) f |= FLAG_Z;
    unsigned bits = v;
    bits ^= bits >> 4;
    bits ^= bits >> 2;
    bits ^= bits >> 1;
    if (!(bits & 1)) f |= FLAG_P;  // even parity
    t[v] = f;
  }
  return t;
}
inline constexpr std::array<uint8_t, 256> szp = make_szp();

inline uint8_t flags_of(uint8_t f) { return static_cast<uint8_t>((f & FLAG_MASK) | FLAG_ONE); }

// ADD/ADC (carry 0/1) and SUB/SBB/CMP (borrow 0/1). Subtraction adds the
// complement, so AC is the carry out of bit 3 of a + ~b + !borrow.
inline uint8_t add(uint8_t& f, uint8_t a, uint8_t b, unsigned carry) {
  const unsigned t = a + b + carry;
  const unsigned half = (a & 0x0F) + (b & 0x0F) + carry;
  f = flags_of(static_cast<uint8_t>(szp[t & 0xFF] | ((half & 0x10) ? FLAG_AC : 0) | ((t & 0x100) ? FLAG_CY : 0)));
  return static_cast<uint8_t>(t);
}
inline uint8_t sub(uint8_t& f, uint8_t a, uint8_t b, unsigned borrow) {
  const uint8_t r = add(f, a, static_cast<uint8_t>(~b), borrow ? 0 : 1);
  f ^= FLAG_CY;  // CY holds the borrow
  return r;
}

// ANA/ANI take AC from bit 3 of either operand, as the 8080 does (SuperSoft's
// CPU test demands it of an 8085 too); ORA/XRA clear AC. CY is cleared.
inline uint8_t logic_and(uint8_t& f, uint8_t a, uint8_t b) {
  const uint8_t r = a & b;
  f = flags_of(static_cast<uint8_t>(szp[r] | (((a | b) & 0x08) ? FLAG_AC : 0)));
  return r;
}
inline uint8_t logic_or(uint8_t& f, uint8_t r) {
  f = flags_of(szp[r]);
  return r;
}

// INR/DCR leave CY; AC is the carry out of bit 3 of v + 1 or v + 0xFF.
inline uint8_t increment(uint8_t& f, uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v + 1);
  f = flags_of(static_cast<uint8_t>((f & FLAG_CY) | szp[r] | ((r & 0x0F) == 0 ? FLAG_AC : 0)));
  return r;
}
inline uint8_t decrement(uint8_t& f, uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v - 1);
  f = flags_of(static_cast<uint8_t>((f & FLAG_CY) | szp[r] | ((r & 0x0F) != 0x0F ? FLAG_AC : 0)));
  return r;
}

// DAA: six is added when the low digit is above 9 or AC is set, then 0x60
// when the high digit is above 9 or CY is set; CY is set by the second step
// (never cleared), AC is the carry of the first.
inline uint8_t decimal_adjust(uint8_t& f, uint8_t a) {
  unsigned add_value = 0;
  bool carry = (f & FLAG_CY) != 0;
  if ((a & 0x0F) > 9 || (f & FLAG_AC)) add_value = 0x06;
  if ((a >> 4) > 9 || carry || ((a >> 4) >= 9 && (a & 0x0F) > 9)) {
    add_value |= 0x60;
    carry = true;
  }
  const uint8_t r = static_cast<uint8_t>(a + add_value);
  const bool half = ((a & 0x0F) + (add_value & 0x0F)) > 0x0F;
  f = flags_of(static_cast<uint8_t>(szp[r] | (half ? FLAG_AC : 0) | (carry ? FLAG_CY : 0)));
  return r;
}

}  // namespace i8085_core

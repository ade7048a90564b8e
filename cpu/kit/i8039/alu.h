// Private to the 8039 interpreter: the accumulator arithmetic that sets the
// carry and auxiliary carry flags.
#pragma once

#include <cstdint>

#include "cpu/kit/i8039/core.h"

namespace i8039_core {

// ADD / ADDC: CY from bit 7, AC from bit 3.
inline uint8_t add(uint8_t& psw, uint8_t a, uint8_t b, unsigned carry) {
  const unsigned t = a + b + carry;
  const unsigned half = (a & 0x0F) + (b & 0x0F) + carry;
  psw = static_cast<uint8_t>((psw & ~(PSW_CY | PSW_AC)) | ((t & 0x100) ? PSW_CY : 0) | ((half & 0x10) ? PSW_AC : 0));
  return static_cast<uint8_t>(t);
}

// DA A: six is added to a low digit above 9 (or after AC), then 0x60 to a
// high digit above 9 (or after CY); a carry out of either step sets CY, which
// is never cleared here. AC is left as it is.
inline uint8_t decimal_adjust(uint8_t& psw, uint8_t a) {
  unsigned t = a;
  if ((t & 0x0F) > 9 || (psw & PSW_AC)) t += 0x06;
  if (t > 0xFF) psw |= PSW_CY;
  t &= 0xFF;
  if ((t >> 4) > 9 || (psw & PSW_CY)) t += 0x60;
  if (t > 0xFF) psw |= PSW_CY;
  return static_cast<uint8_t>(t);
}

inline uint8_t rotate_left(uint8_t a) { return static_cast<uint8_t>((a << 1) | (a >> 7)); }
inline uint8_t rotate_right(uint8_t a) { return static_cast<uint8_t>((a >> 1) | (a << 7)); }

// RLC / RRC: through the carry.
inline uint8_t rotate_left_carry(uint8_t& psw, uint8_t a) {
  const uint8_t out = static_cast<uint8_t>((a << 1) | ((psw & PSW_CY) ? 1 : 0));
  psw = static_cast<uint8_t>((psw & ~PSW_CY) | ((a & 0x80) ? PSW_CY : 0));
  return out;
}
inline uint8_t rotate_right_carry(uint8_t& psw, uint8_t a) {
  const uint8_t out = static_cast<uint8_t>((a >> 1) | ((psw & PSW_CY) ? 0x80 : 0));
  psw = static_cast<uint8_t>((psw & ~PSW_CY) | ((a & 0x01) ? PSW_CY : 0));
  return out;
}

}  // namespace i8039_core

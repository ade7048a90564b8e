// The condition-code arithmetic of the Motorola 8-bit line (the 6800 and
// 6809 families and the cores derived from them), whose CC register keeps
// H, N, Z, V and C at the same bits in every member: sums and differences
// of 8-bit (`uint8_t`) and 16-bit (`uint16_t`) operands, computed one bit
// wider than the operands. A core whose CC has bits that always read as 1
// names them in `Ones`.
#pragma once

#include <cstdint>

namespace motorola_cc {

inline constexpr uint8_t H = 0x20, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

// a + b + carry: the sum, with H (8-bit sums only), N, Z, V and C set from
// it in `cc`; the other bits of `cc` are kept.
template <class T, uint8_t Ones = 0>
inline T add(uint8_t& cc, T a, T b, unsigned carry) {
  constexpr uint32_t kTop = 1u << (sizeof(T) * 8 - 1);
  constexpr uint8_t kHalf = sizeof(T) == 1 ? H : 0;
  const uint32_t t = static_cast<uint32_t>(a) + b + carry;
  const auto res = static_cast<T>(t);
  uint8_t f = cc & static_cast<uint8_t>(~(kHalf | N | Z | V | C));
  if ((a ^ b ^ t) & 0x10) f |= kHalf;
  if (res & kTop) f |= N;
  if (!res) f |= Z;
  if (~(a ^ b) & (a ^ t) & kTop) f |= V;
  if (t & (kTop << 1)) f |= C;
  cc = static_cast<uint8_t>(f | Ones);
  return res;
}

// a - b - borrow: the difference, with N, Z, V and C (the borrow) set from it
// in `cc`; H and the other bits of `cc` are kept.
template <class T, uint8_t Ones = 0>
inline T sub(uint8_t& cc, T a, T b, unsigned borrow) {
  constexpr uint32_t kTop = 1u << (sizeof(T) * 8 - 1);
  const uint32_t t = static_cast<uint32_t>(a) - b - borrow;
  const auto res = static_cast<T>(t);
  uint8_t f = cc & static_cast<uint8_t>(~(N | Z | V | C));
  if (res & kTop) f |= N;
  if (!res) f |= Z;
  if ((a ^ b) & (a ^ t) & kTop) f |= V;
  if (t & (kTop << 1)) f |= C;
  cc = static_cast<uint8_t>(f | Ones);
  return res;
}

}  // namespace motorola_cc

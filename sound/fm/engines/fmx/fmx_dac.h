// The floating-point DAC of the YM2151 and YM2203: the output word keeps 10
// significant bits near full scale; small values pass unchanged.
#pragma once

#include <cstdint>

namespace fmx {

inline int32_t round_dac(int32_t value) {
  if (value < -32768) return -32768;
  if (value > 32767) return 32767;
  // Count the bits below the sign bit (from bit 14 down) that equal it:
  // the leading zeros of the low 15 bits, with negative values inverted.
  const uint32_t bits = uint32_t(value < 0 ? ~value : value) & 0x7FFF;
  const int run = bits ? __builtin_clz(bits) - 17 : 15;
  const int exponent = run >= 6 ? 1 : 7 - run;
  return int32_t(uint32_t(value) & ~((1u << (exponent - 1)) - 1));
}

}  // namespace fmx

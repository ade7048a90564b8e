// The floating-point DAC of the YM2151 and YM2203: the output word keeps 10
// significant bits near full scale; small values pass unchanged.
#pragma once

#include <cstdint>

namespace fmx {

inline int32_t round_dac(int32_t value) {
  if (value < -32768) return -32768;
  if (value > 32767) return 32767;
  // Count the bits below the sign bit (from bit 14 down) that equal it.
  const uint32_t sign = (uint32_t(value) >> 15) & 1;
  int run = 0;
  for (int bit = 14; bit >= 0 && ((uint32_t(value) >> bit) & 1) == sign; --bit) ++run;
  const int exponent = run >= 6 ? 1 : 7 - run;
  return int32_t(uint32_t(value) & ~((1u << (exponent - 1)) - 1));
}

}  // namespace fmx

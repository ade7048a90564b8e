// A HES file whose init routine never returns: header with init 0xE000
// (MPR7 = 0, so physical 0x0000) and the I/O page in bank 0, one 8 KB data
// block at physical 0 that starts with BRA -2. It never reaches the boot
// program's idle loop, so every step runs its whole share of cycles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace hestest {

inline std::vector<uint8_t> RunawayHesFile() {
  std::vector<uint8_t> f(0x20 + 0x2000, 0xEA);
  const uint8_t head[0x20] = {'H', 'E', 'S', 'M', 0, 0, 0x00, 0xE0, 0xFF, 0xF8, 0, 0, 0, 0, 0, 0,
                              'D', 'A', 'T', 'A', 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(head), std::end(head), f.begin());
  f[0x20] = 0x80;  // BRA -2
  f[0x21] = 0xFE;
  return f;
}

}  // namespace hestest

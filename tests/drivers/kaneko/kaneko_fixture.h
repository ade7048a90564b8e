// What the Kaneko 68000 board tests share.
#pragma once

#include <cstdint>
#include <vector>

namespace kanekotest {

// The even or the odd bytes of a program image, as the board's two program
// ROMs hold them.
inline std::vector<uint8_t> Lane(const std::vector<uint8_t>& image, bool even) {
  std::vector<uint8_t> out(image.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = image[2 * i + (even ? 0 : 1)];
  return out;
}

}  // namespace kanekotest

// A YM2203 FM tone for the two-YM2203 board tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace capcomtest {

// Channel 0 on algorithm 7 with only operator 4 sounding (MUL 1, TL 0, AR
// 31, SL 0, RR 15), block 5, F-number 0x400, keyed on.
inline const std::vector<std::pair<uint8_t, uint8_t>>& OpnToneWrites() {
  static const std::vector<std::pair<uint8_t, uint8_t>> writes = {
      {0xB0, 0x07}, {0x30, 0x01}, {0x34, 0x01}, {0x38, 0x01}, {0x3C, 0x01}, {0x40, 0x7F},
      {0x44, 0x7F}, {0x48, 0x7F}, {0x4C, 0x00}, {0x5C, 0x1F}, {0x6C, 0x00}, {0x7C, 0x00},
      {0x8C, 0x0F}, {0xA4, 0x2C}, {0xA0, 0x00}, {0x28, 0xF0},
  };
  return writes;
}
// Its pitch: F-number x clock x 2^(block-1) / (72 x 2^20).
inline double OpnToneHz(double clock) { return 0x400 * clock * 16.0 / (72.0 * 1048576.0); }

}  // namespace capcomtest

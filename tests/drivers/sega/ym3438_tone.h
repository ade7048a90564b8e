// The board fixture's OPN tone on a YM3438 at 8 MHz, with both outputs on
// (register 0xB4, which the YM3438 needs): the chip runs at clock / 144
// where the fixture's YM2203 runs at clock / 72.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace segatest {

inline std::vector<std::pair<uint8_t, uint8_t>> Ym3438ToneWrites() {
  std::vector<std::pair<uint8_t, uint8_t>> w = {{0xB4, 0xC0}};
  for (const auto& p : boardtest::OpnToneWrites()) w.push_back(p);
  return w;
}
inline double Ym3438ToneHz() { return boardtest::OpnToneHz(8000000.0) / 2.0; }

}  // namespace segatest

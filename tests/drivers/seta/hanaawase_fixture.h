// Hana Awase's game as far as the driver's command loop reaches it: the
// start jumps to the loop at 2782h, the interrupt's sound routine (1193h)
// returns, and the start/stop routine at 145Ch keys the AY tone for a table
// entry (HL not 0) or silences it (HL = 0).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace setatest {

constexpr uint8_t kHanaAwaseToneCode = 3;
constexpr uint16_t kHanaAwasePeriod = 200;
constexpr double kHanaAwaseToneHz = 1536000.0 / (16.0 * kHanaAwasePeriod);

inline std::vector<uint8_t> HanaAwaseGame() {
  boardtest::Image p(0x8000);
  p.emit({0xC3, 0x82, 0x27});
  p.at(0x1193).emit({0xC9});
  std::vector<uint8_t> tone = boardtest::Z80WritesOut(boardtest::AyToneWrites(kHanaAwasePeriod), 0x10, 0x11);
  tone.push_back(0xC9);
  const std::vector<uint8_t> off = boardtest::Z80WritesOut({{8, 0}}, 0x10, 0x11);
  p.at(0x145C).emit({0x7C, 0xB5, 0x28, static_cast<uint8_t>(tone.size())}).emit(tone).emit(off).emit({0xC9});
  return p.bytes;
}

}  // namespace setatest

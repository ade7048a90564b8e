// Shanghai III's game in miniature, for the board's tests and benchmark:
// the reset vector points at the start-up stub's place and the level-4
// vector at the routine's; the set-up and the second tick return, and the
// sound tick at 1B22h sets an AY tone (channel A, period 100h, level 15)
// once the tune flag at 308001h is up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace shanghai3test {

// The AY tone's pitch at the board's 1.5 MHz.
inline constexpr double kToneHz = 1500000.0 / (16 * 0x100);

inline std::vector<uint8_t> Game() {
  std::vector<uint8_t> p(0x80000, 0);
  size_t at = 0;
  auto words = [&](std::initializer_list<uint16_t> ws) {
    for (uint16_t w : ws) {
      p[at++] = uint8_t(w >> 8);
      p[at++] = uint8_t(w);
    }
  };
  words({0x0030, 0xFFF0, 0x0006, 0x58AA});  // SSP, PC
  at = 0x70;
  words({0x0000, 0x17E4});  // level 4
  at = 0x70000;
  words({0x4E75, 0x4E75, 0x4E75});  // RTS
  // TST.B 308001h / BEQ.S done / CLR.B 308001h / (MOVE.B #reg,20003Fh /
  // MOVE.B #value,20002Fh) x 4 / done: RTS
  at = 0x1B22;
  words({0x4A39, 0x0030, 0x8001, 0x6746, 0x4239, 0x0030, 0x8001});
  const uint16_t tone[4][2] = {{0, 0x00}, {1, 0x01}, {7, 0x3E}, {8, 0x0F}};
  for (const auto& rv : tone) words({0x13FC, rv[0], 0x0020, 0x003F, 0x13FC, rv[1], 0x0020, 0x002F});
  words({0x4E75});
  return p;
}

}  // namespace shanghai3test

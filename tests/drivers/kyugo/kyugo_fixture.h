// The Kyugo board tests' programs, shared with the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace kyugotest {

inline constexpr uint16_t kTonePeriod = 0x100;

// Repulse: the boot stores 5Ah into its own code space at 7000h, then waits
// in IM 1; the 240 Hz interrupt reads the request byte at 0A023h and, for
// 10h, writes an AY #1 tone through ports 00h/01h.
inline std::vector<uint8_t> RepulseProgram() {
  boardtest::Image p(0x8000);
  p.emit({0xF3, 0x31, 0x00, 0xA8, 0x3E, 0x5A, 0x32, 0x00, 0x70, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, 0x23, 0xA0});
  p.emit(boardtest::Z80IfA(0x10, boardtest::Z80WritesOut(boardtest::AyToneWrites(kTonePeriod), 0x00, 0x01)));
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

}  // namespace kyugotest

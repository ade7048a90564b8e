// The Midway MCR board tests' program, shared with the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace mcrtest {

inline constexpr uint16_t kTonePeriod = 0x100;

// IM 1: the 1.28 ms interrupt drops its line by reading 0E000h, takes
// request latch 1 and, for 10h, writes an AY #1 tone through 0A000h/0A002h.
inline std::vector<uint8_t> McrProgram() {
  boardtest::Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x84, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0xE0, 0x3A, 0x01, 0x90});
  p.emit(boardtest::Z80IfA(0x10, boardtest::Z80WritesStore(boardtest::AyToneWrites(kTonePeriod), 0xA000, 0xA002)));
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

}  // namespace mcrtest

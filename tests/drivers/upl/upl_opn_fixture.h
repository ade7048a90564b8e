// The program of the UPL YM2203 boards' tone tests, shared by the board
// test and the tone table's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace upltest {

// Polls `latch` until it reads 10h, keys the FM tone through ports
// base/base+1, then idles.
inline std::vector<uint8_t> OpnProgram(uint16_t stack, uint16_t latch, uint8_t base, size_t size = 0x8000) {
  boardtest::Image p(size);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8)});
  p.emit({0x3A, uint8_t(latch), uint8_t(latch >> 8), 0xFE, 0x10, 0x20, 0xF9});
  p.emit(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), base, uint8_t(base + 1)));
  p.emit({0x18, 0xFE});
  return p.bytes;
}

}  // namespace upltest

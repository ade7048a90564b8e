// Mahou Daisakusen's sound program in miniature, shared by the Raizing
// board tests and benchmark.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace raizingtest {

inline constexpr uint8_t kToneCode = 0x10;

// Mahou Daisakusen's program in miniature: it polls the code byte at 0xC000
// and keys the YM2151 tone (0xE000/0xE001) for code 0x10, then keys it off
// once the code changes.
inline std::vector<uint8_t> MahouProgram() {
  boardtest::Image p(0x20000);
  p.emit({0xF3, 0x31, 0xF0, 0xDF});                   // DI / LD SP,DFF0h
  p.emit({0x3A, 0x00, 0xC0, 0xFE, kToneCode, 0x20, 0xF9});  // 0004 poll
  p.emit({0xCD, 0x00, 0x01});                          // CALL 0100h
  p.emit({0x3A, 0x00, 0xC0, 0xFE, kToneCode, 0x28, 0xF9});  // 000E held
  p.emit({0xCD, 0x00, 0x02, 0x18, 0xEA});              // CALL 0200h / JR poll
  p.at(0x0100).emit(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xE000, 0xE001)).emit({0xC9});
  p.at(0x0200).emit(boardtest::Z80WritesStore({{0x08, 0x00}}, 0xE000, 0xE001)).emit({0xC9});
  return p.bytes;
}

}  // namespace raizingtest

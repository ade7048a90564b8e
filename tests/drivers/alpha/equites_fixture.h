// A synthetic Equites sound program (8085A), shared by the board's tests and
// its benchmark:
//   0000  JMP 0040h
//   0024  TRAP: PUSH PSW / LDA 0E010h / INR A / STA 0E010h / STA 0C0F8h
//         (drops TRAP) / POP PSW / RET
//   0040  LXI SP,0E0FFh
//   0043  poll: LDA 0C000h / CPI 12h / JNZ poll
//   004B  AY tone A at period 96 through 0C0A1h/0C0A0h / JMP $
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace equitestest {

inline constexpr uint16_t kTrapCount = 0xE010;
inline constexpr uint16_t kAyTonePeriod = 96;  // 1,536,000 / (16 x 96) = 1000 Hz
inline constexpr int kToneCode = 0x12;

inline std::vector<uint8_t> Program() {
  boardtest::Image p(0xC000);
  p.emit({0xC3, 0x40, 0x00});
  p.at(0x24).emit({0xF5, 0x3A, 0x10, 0xE0, 0x3C, 0x32, 0x10, 0xE0, 0x32, 0xF8, 0xC0, 0xF1, 0xC9});
  p.at(0x40).emit({0x31, 0xFF, 0xE0, 0x3A, 0x00, 0xC0, 0xFE, 0x12, 0xC2, 0x43, 0x00});
  for (const auto& [reg, value] : boardtest::AyToneWrites(kAyTonePeriod))
    p.emit({0x3E, reg, 0x32, 0xA1, 0xC0, 0x3E, value, 0x32, 0xA0, 0xC0});
  const uint16_t self = static_cast<uint16_t>(p.pc);
  p.emit({0xC3, uint8_t(self), uint8_t(self >> 8)});
  return p.bytes;
}

}  // namespace equitestest

// The BurgerTime boards' tone program, shared by the tone table's rows of
// the boards whose latch and AY-3-8910 sit where BurgerTime has them.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace btimetest {

// BurgerTime's IRQ handler reads the latch and, for 10h, keys a tone on
// AY 1 (select 4000h, data 2000h):
//   F000  SEI / LDX #FFh / TXS / CLI / JMP F005h
//   F010  NMI: RTI
//   F020  IRQ: LDA A000h / CMP #10h / BNE done / tone writes / done: RTI
inline constexpr uint16_t kAyPeriod = 213;  // 1,500,000 / (16 x 213) = 440.1 Hz
inline std::vector<uint8_t> ToneRom() {
  boardtest::Image p(0x1000);
  p.emit({0x78, 0xA2, 0xFF, 0x9A, 0x58, 0x4C, 0x05, 0xF0});
  p.at(0x010).emit({0x40});
  std::vector<uint8_t> body;
  for (const auto& [reg, value] : boardtest::AyToneWrites(kAyPeriod))
    body.insert(body.end(), {0xA9, reg, 0x8D, 0x00, 0x40, 0xA9, value, 0x8D, 0x00, 0x20});
  p.at(0x020).emit({0xAD, 0x00, 0xA0, 0xC9, 0x10, 0xD0, uint8_t(body.size())}).emit(body).emit({0x40});
  p.at(0xFFA).emit({0x10, 0xF0, 0x00, 0xF0, 0x20, 0xF0});
  return p.bytes;
}

}  // namespace btimetest

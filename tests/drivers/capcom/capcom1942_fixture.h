// The 1942 sound program of the board's tests and what it keeps in RAM.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace capcom1942test {

inline constexpr uint16_t kResetMarker = 0x4000;  // counts the program's starts
inline constexpr uint16_t kPollCount = 0x4002;    // polls that found the latch empty
inline constexpr int kPollCycles = 58;            // one turn of the polling loop
inline constexpr int kTonePeriod = 213;

// A sound program that polls the latch like the board's own:
//   0000  DI / LD SP,7000h / INC (4000h)        reset marker
//   0008  AY 1: register 8 = 0, register 7 = 3Fh  (start-up silences it)
//   001C  LD HL,0 / LD (4002h),HL
//   0022  poll: LD A,(6000h) / OR A / JR NZ,seen / INC HL / LD (4002h),HL / JR poll
//   002E  seen: CP 12h / JR NZ,poll
//   0032  AY 1: tone A period 213, tone A on, level 15; LD (6000h),77h; JR $
inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x70, 0x21, 0x00, 0x40, 0x34});
  auto ay = [&](uint8_t reg, uint8_t value) {
    p.emit({0x3E, reg, 0x32, 0x00, 0x80, 0x3E, value, 0x32, 0x01, 0x80});
  };
  p.at(0x0008);
  ay(8, 0x00);
  ay(7, 0x3F);
  p.at(0x001C).emit({0x21, 0x00, 0x00, 0x22, 0x02, 0x40});
  p.at(0x0022).emit({0x3A, 0x00, 0x60, 0xB7, 0x20, 0x06, 0x23, 0x22, 0x02, 0x40, 0x18, 0xF4});
  p.at(0x002E).emit({0xFE, 0x12, 0x20, 0xF0});
  ay(0, kTonePeriod & 0xFF);
  ay(1, kTonePeriod >> 8);
  ay(7, 0x3E);
  ay(8, 0x0F);
  p.emit({0x3E, 0x77, 0x32, 0x00, 0x60, 0x18, 0xFE});
  return p.bytes;
}

}  // namespace capcom1942test

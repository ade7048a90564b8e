// The sound programs of the 119 and Calorie Kun boards' tests.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/sega/sega_119_driver.h"
#include "drivers/sega/sega_calorie_driver.h"
#include "tests/drivers/board_fixture.h"

namespace ayboardstest {

inline constexpr uint8_t kToneCode = 0x10;
inline constexpr uint16_t kTonePeriod = 0x100;
inline constexpr double ToneHz(double clock) { return clock / (16.0 * kTonePeriod); }

// 119's program: the NMI enabled through port 2, a held interrupt taking the
// code from port 4 into 8010h, the NMIs counted as a word at 8020h.
//   0000  DI / LD SP,83F0h / IM 1 / LD A,40h / OUT (02h),A / EI / JR $
//   0038  PUSH AF / IN A,(04h) / LD (8010h),A / [for 10h: the tone, register
//         on port 1, data on port 0] / POP AF / EI / RETI
//   0066  PUSH HL / LD HL,(8020h) / INC HL / LD (8020h),HL / POP HL / RETN
inline std::vector<uint8_t> Program119() {
  boardtest::Image p(0x4000);
  p.emit({0xF3, 0x31, 0xF0, 0x83, 0xED, 0x56, 0x3E, 0x40, 0xD3, 0x02, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0xDB, 0x04, 0x32, 0x10, 0x80});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesOut(boardtest::AyToneWrites(kTonePeriod), 0x01, 0x00)));
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xE5, 0x2A, 0x20, 0x80, 0x23, 0x22, 0x20, 0x80, 0xE1, 0xED, 0x45});
  return p.bytes;
}

// Calorie's program: every interrupt reads the latch into 8010h, keys the
// tone for 10h (register on port 0, data on port 1) and counts itself at 8011h.
//   0000  DI / LD SP,87F0h / IM 1 / EI / JR $
//   0038  PUSH AF / LD A,(0C000h) / LD (8010h),A / [for 10h: the tone] /
//         LD A,(8011h) / INC A / LD (8011h),A / POP AF / EI / RETI
inline std::vector<uint8_t> ProgramCalorie() {
  boardtest::Image p(0x4000);
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0xC0, 0x32, 0x10, 0x80});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesOut(boardtest::AyToneWrites(kTonePeriod), 0x00, 0x01)));
  p.emit({0x3A, 0x11, 0x80, 0x3C, 0x32, 0x11, 0x80, 0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

}  // namespace ayboardstest

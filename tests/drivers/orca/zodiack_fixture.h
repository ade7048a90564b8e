// The Orca board's program, shared by its tests and the family tone table:
// the code from the latch at 6000h in a held interrupt, NMIs at the rate
// written to the AY-3-8910's port A, the tone for code 05h.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace orcatest {

using boardtest::Image;

inline constexpr uint8_t kToneCode = 0x05;
inline constexpr uint16_t kTonePeriod = 0x100;
inline constexpr double ToneHz(double psg_clock) { return psg_clock / (16.0 * kTonePeriod); }

inline constexpr uint16_t kNmiCount = 0x2040;  // 16-bit, counted at 0066h
inline constexpr uint16_t kIrqCount = 0x2042;  // 16-bit, counted at 0038h
inline constexpr uint16_t kLatchSeen = 0x2010;

inline std::vector<uint8_t> Count(uint16_t address) {
  // LD HL,(address) / INC HL / LD (address),HL
  return {0x2A, uint8_t(address), uint8_t(address >> 8), 0x23, 0x22, uint8_t(address), uint8_t(address >> 8)};
}

// 0000  DI / LD SP,23F0h / IM 1 / AY port A := `rate` / (4000h) := 1 / EI /
//       JR $
// 0038  JP 0100h
// 0100  PUSH AF / PUSH HL / LD A,(6000h) / LD (2010h),A / count / [the tone
//       when A = 05h] / POP HL / POP AF / EI / RETI
// 0066  PUSH HL / count / POP HL / RETN
inline std::vector<uint8_t> Program(uint8_t rate) {
  Image p(0x2000);
  p.emit({0xF3, 0x31, 0xF0, 0x23, 0xED, 0x56});
  p.emit(boardtest::Z80WritesOut({{14, rate}}, 0x00, 0x01));
  p.emit({0x3E, 0x01, 0x32, 0x00, 0x40, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xC3, 0x00, 0x01});
  p.at(0x0100).emit({0xF5, 0xE5, 0x3A, 0x00, 0x60, 0x32, uint8_t(kLatchSeen), uint8_t(kLatchSeen >> 8)});
  p.emit({0xF5});
  p.emit(Count(kIrqCount));
  p.emit({0xF1});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesOut(boardtest::AyToneWrites(kTonePeriod), 0x00, 0x01)));
  p.emit({0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xE5});
  p.emit(Count(kNmiCount));
  p.emit({0xE1, 0xED, 0x45});
  return p.bytes;
}

}  // namespace orcatest

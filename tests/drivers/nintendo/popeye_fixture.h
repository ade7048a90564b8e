// A stand-in for Popeye's game program, shared by the board's tests and
// the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/nintendo/popeye_driver.h"
#include "tests/drivers/board_fixture.h"

namespace popeyetest {

using boardtest::Image;

inline constexpr uint8_t kToneCode = 9;  // mask 40h at 88C5h
inline constexpr uint16_t kTonePeriod = 0x100;
inline constexpr double kToneHz = PopEyeDriver::kPsgClock / (16.0 * kTonePeriod);
inline constexpr uint16_t kInterruptCount = 0x8E00;  // a word counted by the routine at 0066h

// A stand-in for the game: the AY-pair routine the driver's program calls
// and the interrupt routine the driver's 0038h routine calls.
//   0000  JR $                            (never run: the driver starts at 9000h)
//   0066  PUSH AF / PUSH HL / LD HL,(8E00h) / INC HL / LD (8E00h),HL
//         LD A,(88C5h) / AND 40h / JR Z,done / [the tone, register on port 0,
//         data on port 1] / XOR A / LD (88C5h),A
//   done  POP HL / POP AF / RET
//   4AE6  LD A,(HL) / OUT (00h),A / INC HL / LD A,(HL) / OUT (01h),A / INC HL
//         DEC B / DEC B / JR NZ,4AE6h / RET    (B counts bytes)
inline std::vector<uint8_t> Game() {
  Image p(0x8000);
  p.emit({0x18, 0xFE});
  std::vector<uint8_t> tone = boardtest::Z80WritesOut(boardtest::AyToneWrites(kTonePeriod), 0x00, 0x01);
  tone.insert(tone.end(), {0xAF, 0x32, 0xC5, 0x88});
  p.at(0x0066).emit({0xF5, 0xE5, 0x2A, uint8_t(kInterruptCount), uint8_t(kInterruptCount >> 8), 0x23, 0x22,
                     uint8_t(kInterruptCount), uint8_t(kInterruptCount >> 8)});
  p.emit({0x3A, 0xC5, 0x88, 0xE6, 0x40, 0x28, uint8_t(tone.size())}).emit(tone);
  p.emit({0xE1, 0xF1, 0xC9});
  p.at(0x4AE6).emit({0x7E, 0xD3, 0x00, 0x23, 0x7E, 0xD3, 0x01, 0x23, 0x05, 0x05, 0x20, 0xF4, 0xC9});
  return p.bytes;
}

}  // namespace popeyetest

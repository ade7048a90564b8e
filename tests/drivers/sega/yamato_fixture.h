// The Yamato sound program of the board's tests and what it keeps in RAM.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/sega/sega_yamato_driver.h"
#include "tests/drivers/board_fixture.h"

namespace yamatotest {

inline constexpr uint8_t kToneCode = 0x05;
inline constexpr uint16_t kTonePeriod = 0x100;
inline constexpr double kToneHz = YamatoDriver::kPsgClock / (16.0 * kTonePeriod);

inline constexpr uint16_t kHighSeen = 0x5010;  // port 4 as the program read it
inline constexpr uint16_t kLowSeen = 0x5011;   // port 8
inline constexpr uint16_t kIrqCount = 0x5040;  // incremented at 0x0038, never reached

// 0000  DI / LD SP,53F0h / IM 1 / EI
// poll: IN A,(04h) / LD (5010h),A / IN A,(08h) / LD (5011h),A
//       CP 05h / JR NZ,poll / [the tone on ports 0/1] / JR poll
// 0038  PUSH HL / LD HL,5040h / INC (HL) / POP HL / EI / RETI
inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x800);
  p.emit({0xF3, 0x31, 0xF0, 0x53, 0xED, 0x56, 0xFB});
  const size_t poll = p.pc;
  p.emit({0xDB, 0x04, 0x32, uint8_t(kHighSeen), uint8_t(kHighSeen >> 8)});
  p.emit({0xDB, 0x08, 0x32, uint8_t(kLowSeen), uint8_t(kLowSeen >> 8)});
  std::vector<uint8_t> body = boardtest::Z80WritesOut(boardtest::AyToneWrites(kTonePeriod), 0x00, 0x01);
  body.push_back(0x18);
  body.push_back(uint8_t(int(poll) - int(p.pc + 4 + body.size() + 1)));
  p.emit(boardtest::Z80IfA(kToneCode, body));
  p.emit({0x18, uint8_t(int(poll) - int(p.pc + 2))});
  p.at(0x0038).emit({0xE5, 0x21, uint8_t(kIrqCount), uint8_t(kIrqCount >> 8), 0x34, 0xE1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

}  // namespace yamatotest

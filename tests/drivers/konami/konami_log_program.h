// A Z80 sound program that logs the codes its interrupt handler reads, for
// the boards whose RAM holds 0x4000-0x43FF.
#pragma once

#include <cstdint>
#include <vector>

#include "cpu/env/cpumem.h"
#include "tests/drivers/board_fixture.h"

namespace konamitest {

inline constexpr uint16_t kLog = 0x4100;
inline constexpr uint16_t kLogEnd = 0x4300;

// Idles in interrupt mode 1; the handler reads the code at `latch` and
// appends it to a log at 0x4100 (its end kept at 0x4300).
inline std::vector<uint8_t> LoggingProgram(uint16_t latch) {
  boardtest::Image p(0x4000);
  // DI / LD SP,4400h / IM 1 / LD HL,4100h / LD (4300h),HL / EI / JR $
  p.emit({0xF3, 0x31, 0x00, 0x44, 0xED, 0x56, 0x21, 0x00, 0x41, 0x22, 0x00, 0x43, 0xFB, 0x18, 0xFE});
  // 0038: PUSH AF / PUSH HL / LD A,(latch) / LD HL,(4300h) / LD (HL),A /
  // INC HL / LD (4300h),HL / POP HL / POP AF / EI / RETI
  p.at(0x0038).emit({0xF5, 0xE5, 0x3A, uint8_t(latch), uint8_t(latch >> 8), 0x2A, 0x00, 0x43, 0x77, 0x23, 0x22,
                     0x00, 0x43, 0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

inline std::vector<uint8_t> Log() {
  std::vector<uint8_t> log;
  for (uint16_t a = kLog; a < kLog + cpumem_read8(kLogEnd); ++a) log.push_back(cpumem_read8(a));
  return log;
}

}  // namespace konamitest

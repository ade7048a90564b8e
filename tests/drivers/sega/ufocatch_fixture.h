// The UFO Catcher sound program of the board's tests and what it keeps in RAM.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/sega/sega_ufocatch_driver.h"
#include "tests/drivers/board_fixture.h"

namespace ufocatchtest {

inline constexpr uint8_t kToneCode = 0x10;
inline constexpr uint16_t kTonePeriod = 0x80;
inline constexpr double kToneHz = UfoCatcherDriver::kPsg1Clock / (32.0 * kTonePeriod);

inline constexpr uint16_t kIoSeen = 0x2010;     // 0x5000 read back after a write
inline constexpr uint16_t kBootLatch = 0x2011;  // the latch at the program's start
inline constexpr uint16_t kIrqCount = 0x2040;   // incremented at 0x0038

// 0000  DI / LD SP,27F0h
//       LD A,5Ah / LD (5000h),A / LD A,(5000h) / LD (2010h),A
//       LD A,(0E000h) / LD (2011h),A / IM 1 / EI
// poll: LD A,(0E000h) / CP 10h / JR NZ,poll / [the tone to 0x4000] / JR $
// 0038  PUSH HL / LD HL,2040h / INC (HL) / POP HL / EI / RETI
inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x2000);
  p.emit({0xF3, 0x31, 0xF0, 0x27});
  p.emit({0x3E, 0x5A, 0x32, 0x00, 0x50, 0x3A, 0x00, 0x50, 0x32, uint8_t(kIoSeen), uint8_t(kIoSeen >> 8)});
  p.emit({0x3A, 0x00, 0xE0, 0x32, uint8_t(kBootLatch), uint8_t(kBootLatch >> 8), 0xED, 0x56, 0xFB});
  const size_t poll = p.pc;
  p.emit({0x3A, 0x00, 0xE0, 0xFE, kToneCode, 0x20, uint8_t(int(poll) - int(p.pc + 7))});
  p.emit(boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kTonePeriod), UfoCatcherDriver::kPsg1Address));
  p.emit({0x18, 0xFE});
  p.at(0x0038).emit({0xE5, 0x21, uint8_t(kIrqCount), uint8_t(kIrqCount >> 8), 0x34, 0xE1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

}  // namespace ufocatchtest

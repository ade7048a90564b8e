// The System 1 sound program of the board's tests and what it keeps in RAM.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/sega/sega_sys1_driver.h"
#include "tests/drivers/board_fixture.h"

namespace segasys1test {

inline constexpr uint8_t kToneCode = 0x10;
inline constexpr uint16_t kTonePeriod = 0x80;
inline constexpr double ToneHz(double clock) { return clock / (32.0 * kTonePeriod); }

// Where the program leaves what it saw.
inline constexpr uint16_t kMirrorSeen = 0x8010;   // 0x8000 after a write to 0x8800
inline constexpr uint16_t kFetchSeen = 0x8030;    // set by the routine fetched at 0xE000
inline constexpr uint16_t kBootLatch = 0x8031;    // a data read of 0xE000 at boot
inline constexpr uint16_t kNmiLatch = 0x8020;     // 0xE000 in the NMI handler
inline constexpr uint16_t kNmiMirror = 0x8021;    // 0xFFFF in the NMI handler
inline constexpr uint16_t kIrqCount = 0x8040;     // incremented at 0x0038

// 0000  DI / LD SP,87F0h
//       LD A,55h / LD (8800h),A / LD A,(8000h) / LD (8010h),A
//       CALL 0E000h / LD A,(0E000h) / LD (8031h),A
//       IM 1 / EI / JR $
// 0038  PUSH HL / LD HL,8040h / INC (HL) / POP HL / EI / RETI
// 0066  PUSH AF / LD A,(0E000h) / LD (8020h),A / LD A,(0FFFFh) / LD (8021h),A
//       [for 10h: the tone to 0xA000] / POP AF / RETN
// E000  LD A,77h / LD (8030h),A / RET
inline std::vector<uint8_t> Program() {
  boardtest::Image p(0xE010);
  p.emit({0xF3, 0x31, 0xF0, 0x87});
  p.emit({0x3E, 0x55, 0x32, 0x00, 0x88, 0x3A, 0x00, 0x80, 0x32, uint8_t(kMirrorSeen), uint8_t(kMirrorSeen >> 8)});
  p.emit({0xCD, 0x00, 0xE0, 0x3A, 0x00, 0xE0, 0x32, uint8_t(kBootLatch), uint8_t(kBootLatch >> 8)});
  p.emit({0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xE5, 0x21, uint8_t(kIrqCount), uint8_t(kIrqCount >> 8), 0x34, 0xE1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0xE0, 0x32, uint8_t(kNmiLatch), uint8_t(kNmiLatch >> 8)});
  p.emit({0x3A, 0xFF, 0xFF, 0x32, uint8_t(kNmiMirror), uint8_t(kNmiMirror >> 8)});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kTonePeriod), 0xA000)));
  p.emit({0xF1, 0xED, 0x45});
  p.at(0xE000).emit({0x3E, 0x77, 0x32, uint8_t(kFetchSeen), uint8_t(kFetchSeen >> 8), 0xC9});
  return p.bytes;
}

}  // namespace segasys1test

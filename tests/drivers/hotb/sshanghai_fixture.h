// The Super Shanghai board tests' program, shared with the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace sshtest {

// Sound program: polls the flag at F800h; a set flag is cleared, the code
// at F801h kept at F900h and counted at F901h; 10h keys the YM2203 tone.
//   0000  DI / LD SP,0000h
//   0004  LD A,(F800h) / OR A / JR Z,0004h / XOR A / LD (F800h),A /
//         LD A,(F801h) / LD (F900h),A / LD HL,F901h / INC (HL) /
//         CP 10h / CALL Z,0100h / JR 0004h
//   0100  the tone through C000h/C001h, RET
inline constexpr uint16_t kSeen = 0xF900;
inline constexpr uint16_t kCount = 0xF901;

inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0x00, 0x3A, 0x00, 0xF8, 0xB7, 0x28, 0xFA, 0xAF, 0x32, 0x00, 0xF8, 0x3A, 0x01, 0xF8,
          0x32, 0x00, 0xF9, 0x21, 0x01, 0xF9, 0x34, 0xFE, 0x10, 0xCC, 0x00, 0x01, 0x18, 0xE5});
  p.at(0x0100).emit(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xC000, 0xC001)).emit({0xC9});
  return p.bytes;
}

}  // namespace sshtest

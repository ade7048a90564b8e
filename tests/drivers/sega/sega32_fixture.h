// The System 32 and Multi 32 sound program of the tone tests: the Z80 polls
// the code from RAM.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/ym3438_tone.h"

namespace sega32test {

inline constexpr int kToneCode = 0x10;

// DI / LD SP,0FFF0h / poll: LD A,(code) / CP 10h / JR NZ,poll / CALL 0100h
// / XOR A / LD (code),A / JR poll. At 0100h the tone through ports 80h/81h.
inline std::vector<uint8_t> PollingProgram(uint16_t code) {
  const uint8_t lo = uint8_t(code), hi = uint8_t(code >> 8);
  boardtest::Image p(0x4000);
  p.emit({0xF3, 0x31, 0xF0, 0xFF});
  p.emit({0x3A, lo, hi, 0xFE, kToneCode, 0x20, 0xF9, 0xCD, 0x00, 0x01, 0xAF, 0x32, lo, hi, 0x18, 0xF1});
  p.at(0x0100).emit(boardtest::Z80WritesOut(segatest::Ym3438ToneWrites(), 0x80, 0x81)).emit({0xC9});
  return p.bytes;
}

}  // namespace sega32test

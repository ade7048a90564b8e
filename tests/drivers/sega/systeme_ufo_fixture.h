// The System E and UFO Catcher (new boards) programs of the boards' tests.
#pragma once

#include <cstdint>
#include <vector>

#include <utility>
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/ym3438_tone.h"
#include "tests/support/crc_forge.h"

namespace systemeufotest {

inline constexpr int kToneCode = 0x10;

// Game 6: sound routine at 8000h, command byte at 0C000h.
inline constexpr uint32_t kGame6Crc = 0x6BC41D6E;
inline constexpr uint16_t kPsgPeriod = 0x100;
inline constexpr double kPsgHz = 3579540.0 / 32.0 / kPsgPeriod;

inline std::vector<uint8_t> PsgOut(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> code;
  for (uint8_t b : bytes) code.insert(code.end(), {0x3E, b, 0xD3, 0x7F});
  return code;
}

// An image of `size` bytes whose CRC-32 is `crc`. At 8000h (when the image
// reaches it) the frame routine of game 6: count frames at 0C100h; code 10h
// keys a PSG tone, code 0FFh silences it; the command byte is cleared.
inline std::vector<uint8_t> SysEImage(size_t size, uint32_t crc) {
  boardtest::Image p(size);
  if (size > 0x8100) {
    p.at(0x8000).emit({0x2A, 0x00, 0xC1, 0x23, 0x22, 0x00, 0xC1,  // LD HL,(C100h) / INC HL / LD (C100h),HL
                       0x3A, 0x00, 0xC0});                        // LD A,(C000h)
    p.emit(boardtest::Z80IfA(kToneCode, PsgOut(boardtest::Sn76489ToneBytes(kPsgPeriod))));
    p.emit(boardtest::Z80IfA(0xFF, PsgOut({0x9F})));
    p.emit({0xAF, 0x32, 0x00, 0xC0, 0xC9});  // XOR A / LD (C000h),A / RET
  }
  p.at(0x7792).emit({0xC9});  // the routine of game 4: a RET
  p.at(0x0D40).emit({0xC9});  // and of game 8
  std::vector<uint8_t> bytes = p.bytes;
  mirl_test::ForgeCrc(bytes, bytes.size(), crc);
  return bytes;
}

// UFO Catcher (the YM3438 boards): the chip at ports 40h/41h.
inline std::vector<uint8_t> OpnOut(const std::vector<std::pair<uint8_t, uint8_t>>& writes) {
  return boardtest::Z80WritesOut(writes, 0x40, 0x41);
}

// The game's routines: 4000h JP 4100h (timer interrupt), 4003h JP 4200h
// (initialisation: start timer A). The interrupt routine counts at 0E100h,
// resets the timer flag, and for 90h at 0F009h (code 10h) calls the tone at
// 4300h, for 0FFh (the stop code 7Fh) keys off; 0F009h is then set to 0.
inline std::vector<uint8_t> UfoProgram() {
  boardtest::Image p(0x8000);
  p.at(0x4000).emit({0xC3, 0x00, 0x41, 0xC3, 0x00, 0x42});
  p.at(0x4100).emit({0x2A, 0x00, 0xE1, 0x23, 0x22, 0x00, 0xE1});
  p.emit(OpnOut({{0x27, 0x15}}));
  p.emit({0x3A, 0x09, 0xF0});
  p.emit(boardtest::Z80IfA(0x90, {0xCD, 0x00, 0x43}));
  p.emit(boardtest::Z80IfA(0xFF, OpnOut({{0x28, 0x00}})));
  p.emit({0xAF, 0x32, 0x09, 0xF0, 0xC9});
  p.at(0x4200).emit(OpnOut({{0x24, 0xE7}, {0x25, 0x00}, {0x27, 0x15}})).emit({0xC9});
  p.at(0x4300).emit(OpnOut(segatest::Ym3438ToneWrites())).emit({0xC9});
  return p.bytes;
}

}  // namespace systemeufotest

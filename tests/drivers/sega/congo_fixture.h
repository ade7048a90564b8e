// The Congo Bongo and Sindbad Mystery sound programs of the boards' tests.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/sega/sega_congo_driver.h"
#include "tests/drivers/board_fixture.h"

namespace congotest {

inline constexpr uint8_t kToneCode = 0x10;
inline constexpr uint16_t kTonePeriod = 0x100;
inline constexpr double kToneHz = CongoDriver::kPsg1Clock / (32.0 * kTonePeriod);

// Congo Bongo's program: IM 1 with a routine at 0038h that copies the latch
// (9FFCh) to 4010h, counts itself at 4011h and, for 10h, writes the tone to
// 6000h.
//   0000  DI / LD SP,47F0h / IM 1 / EI / JR $
//   0038  PUSH AF / LD A,(9FFCh) / LD (4010h),A / LD A,(4011h) / INC A /
//         LD (4011h),A / LD A,(4010h) / [for 10h: the tone] / POP AF / EI / RETI
inline std::vector<uint8_t> CongoProgram() {
  boardtest::Image p(0x2000);
  p.emit({0xF3, 0x31, 0xF0, 0x47, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, 0xFC, 0x9F, 0x32, 0x10, 0x40, 0x3A, 0x11, 0x40, 0x3C, 0x32, 0x11, 0x40});
  p.emit({0x3A, 0x10, 0x40});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kTonePeriod), 0x6000)));
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

// Sindbad Mystery's program: its NMI reads the latch at E000h and, for 10h,
// writes the tone to SN76489 #1 at A000h, each byte in the reversed bit
// order the board's wiring turns back.
//   0000  DI / LD SP,87F0h / JR $
//   0066  LD A,(0E000h) / [for 10h: the tone] / RETN
inline std::vector<uint8_t> SindbadProgram() {
  std::vector<uint8_t> tone = boardtest::Sn76489ToneBytes(kTonePeriod);
  for (uint8_t& b : tone) {
    uint8_t r = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (b & (1 << bit)) r |= uint8_t(0x80 >> bit);
    b = r;
  }
  return boardtest::Z80NmiProgram(0x2000, 0x87F0, {0x3A, 0x00, 0xE0}, kToneCode, boardtest::Z80BytesStore(tone, 0xA000));
}

}  // namespace congotest

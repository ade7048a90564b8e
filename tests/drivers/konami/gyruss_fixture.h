// Gyruss programs shared by the board's tests and its benchmark: a Z80
// that hands a command to the 8039, and an 8039 whose interrupt puts the
// command on the DAC.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace gyrusstest {

// Z80: DI / LD A,42h / OUT (18h),A (the command) / OUT (14h),A (the 8039's
// interrupt) / JR $.
inline std::vector<uint8_t> GyrussZ80Program() {
  boardtest::Image p(0x6000);
  p.emit({0xF3, 0x3E, 0x42, 0xD3, 0x18, 0xD3, 0x14, 0x18, 0xFE});
  return p.bytes;
}

// 8039: EN I / JMP $; at 0x003 the interrupt: MOVX A,@R0 (the command) /
// OUTL P1,A (the DAC) / RETR.
inline std::vector<uint8_t> GyrussSubProgram() {
  boardtest::Image p(0x1000);
  p.emit({0x05, 0x04, 0x01});
  p.at(0x003).emit({0x80, 0x39, 0x93});
  return p.bytes;
}

// The benchmark's Z80: a tone on AY #1, then a command to the 8039 about
// every 3,300 cycles: LD A,42h / OUT (18h),A / OUT (14h),A / LD B,0 /
// DJNZ $ / JR loop.
inline std::vector<uint8_t> GyrussBenchZ80Program() {
  boardtest::Image p(0x6000);
  p.emit({0xF3, 0x31, 0x00, 0x64});  // DI / LD SP,6400h
  p.emit(boardtest::Z80WritesOut(boardtest::AyToneWrites(0x100), 0x00, 0x02));
  const size_t loop = p.pc;
  p.emit({0x3E, 0x42, 0xD3, 0x18, 0xD3, 0x14, 0x06, 0x00, 0x10, 0xFE});
  p.emit({0x18, uint8_t(int(loop) - int(p.pc + 2))});
  return p.bytes;
}

}  // namespace gyrusstest

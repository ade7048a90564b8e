// The SunA 16-bit board tests' program, shared with the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace sunatest {

// Sound program: copies the latch to `copy` for ever and keys the YM2151
// tone (F800h/F801h) once it reads 10h.
//   0000  DI / LD SP,F800h
//   0004  LD A,(latch) / LD (copy),A / CP 10h / JR NZ,0004h /
//         CALL 0100h / JR 0004h
inline std::vector<uint8_t> Program(uint16_t latch, uint16_t copy) {
  boardtest::Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0xF8});
  p.emit({0x3A, uint8_t(latch), uint8_t(latch >> 8), 0x32, uint8_t(copy), uint8_t(copy >> 8), 0xFE, 0x10, 0x20,
          0xF6, 0xCD, 0x00, 0x01, 0x18, 0xF1});
  p.at(0x0100).emit(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xF800, 0xF801)).emit({0xC9});
  return p.bytes;
}

}  // namespace sunatest

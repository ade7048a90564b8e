// Ultra Toukon's sound program, shared by the board's test and the tone
// table's row: it waits in HALT with interrupts on (IM 1); the IRQ handler
// keeps the byte of port C0h at E000h and keys the YM3438 tone (ports 0/1)
// on 10h.
//   0000  DI / LD SP,F000h / IM 1 / EI / HALT / JR $-1
//   0038  PUSH AF / IN A,(C0h) / LD (E000h),A / CP 10h / CALL Z,0100h /
//         POP AF / EI / RETI
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"

namespace utoukontest {

inline constexpr int kToneCode = 0x10;

inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0xF0, 0xED, 0x56, 0xFB, 0x76, 0x18, 0xFD});
  p.at(0x0038).emit({0xF5, 0xDB, 0xC0, 0x32, 0x00, 0xE0, 0xFE, kToneCode, 0xCC, 0x00, 0x01, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xED, 0x45});
  p.at(0x0100).emit({0xF5}).emit(boardtest::Z80WritesOut(neogeotest::FmToneWrites(), 0x00, 0x01)).emit({0xF1, 0xC9});
  return p.bytes;
}

}  // namespace utoukontest

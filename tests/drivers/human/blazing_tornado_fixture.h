// The Blazing Tornado board tests' program, shared with the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"

namespace bttest {

// Sound program: the NMI handler logs the byte at port 40h from E100h up
// (count at E000h) and keys the YM2610 tone (ports 80h/81h) on 21h.
//   0000  DI / LD SP,0000h / JR $
//   0066  PUSH AF / PUSH HL / PUSH DE / IN A,(40h) / LD HL,E000h /
//         LD E,(HL) / INC (HL) / LD D,E1h / LD (DE),A / CP 21h /
//         CALL Z,0100h / POP DE / POP HL / POP AF / RETN
inline constexpr uint16_t kCount = 0xE000;
inline constexpr uint16_t kLog = 0xE100;

inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x20000);
  p.emit({0xF3, 0x31, 0x00, 0x00, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xE5, 0xD5, 0xDB, 0x40, 0x21, 0x00, 0xE0, 0x5E, 0x34, 0x16, 0xE1, 0x12, 0xFE, 0x21, 0xCC,
                     0x00, 0x01, 0xD1, 0xE1, 0xF1, 0xED, 0x45});
  p.at(0x0100).emit(boardtest::Z80WritesOut(neogeotest::FmToneWrites(), 0x80, 0x81)).emit({0xC9});
  for (int bank = 0; bank < 4; ++bank) p.at(0x10000 + bank * 0x4000).emit({uint8_t(0xB0 + bank)});
  p.at(0x8000).emit({0xAA});
  return p.bytes;
}

}  // namespace bttest

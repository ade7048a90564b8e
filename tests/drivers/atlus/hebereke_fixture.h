// The Hebereke no Popoon sound program of the board tests and the renderer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"

namespace heberekefix {

inline constexpr uint16_t kCount = 0xE000;
inline constexpr uint16_t kLog = 0xE100;

// Sound program: waits in HALT (IM 1); the IRQ handler logs port C0h from
// E100h up (count at E000h) and keys the YM3438 tone (ports 0/1, 439.97 Hz:
// neogeotest::FmHz) on 10h.
//   0000  DI / LD SP,0000h / IM 1 / EI / HALT / JR $-1
//   0038  PUSH AF / PUSH HL / PUSH DE / IN A,(C0h) / LD HL,E000h /
//         LD E,(HL) / INC (HL) / LD D,E1h / LD (DE),A / CP 10h /
//         CALL Z,0100h / POP DE / POP HL / POP AF / EI / RETI
inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0x00, 0xED, 0x56, 0xFB, 0x76, 0x18, 0xFD});
  p.at(0x0038).emit({0xF5, 0xE5, 0xD5, 0xDB, 0xC0, 0x21, 0x00, 0xE0, 0x5E, 0x34, 0x16, 0xE1, 0x12, 0xFE, 0x10, 0xCC,
                     0x00, 0x01, 0xD1, 0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xED, 0x45});
  p.at(0x0100).emit(boardtest::Z80WritesOut(neogeotest::FmToneWrites(), 0x00, 0x01)).emit({0xC9});
  return p.bytes;
}

// Four 128 KB pieces, piece n filled with 0x60 + n.
inline std::vector<uint8_t> Pieces() {
  std::vector<uint8_t> pcm(0x80000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(0x60 + i / 0x20000);
  return pcm;
}

}  // namespace heberekefix

// The Blaze On board tests' sound program and sample ROM, shared with the
// family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace atlustest {

using boardtest::Image;

// Sound program. YM2151 writes go through 0100h (register in B, value in C).
//   0000  DI / LD SP,0DFF0h / IM 1 / JR $
//   0066  NMI: PUSH AF / PUSH BC / IN A,(06h) / OR A / JR Z,off / CP 10h /
//         CALL Z,0200h / JR done / off: CALL 0300h / done: POP BC / POP AF / RETN
//   0100  LD A,B / OUT (02h),A / LD A,C / OUT (03h),A / RET
//   0200  channel 0, algorithm 7, only C2 sounding, KC 4Ah, key on
//   0300  key off channel 0
inline std::vector<uint8_t> Program() {
  Image p(0x10000);
  auto opm = [&](uint8_t reg, uint8_t value) { p.emit({0x01, value, reg, 0xCD, 0x00, 0x01}); };
  p.emit({0xF3, 0x31, 0xF0, 0xDF, 0xED, 0x56, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xC5, 0xDB, 0x06, 0xB7, 0x28, 0x07, 0xFE, 0x10, 0xCC, 0x00, 0x02, 0x18, 0x03, 0xCD, 0x00,
                     0x03, 0xC1, 0xF1, 0xED, 0x45});
  p.at(0x0100).emit({0x78, 0xD3, 0x02, 0x79, 0xD3, 0x03, 0xC9});
  p.at(0x0200);
  opm(0x20, 0xC7);
  opm(0x60, 0x7F);
  opm(0x68, 0x7F);
  opm(0x70, 0x7F);
  opm(0x58, 0x01);
  opm(0x78, 0x00);
  opm(0x98, 0x1F);
  opm(0xF8, 0x0F);
  opm(0x28, 0x4A);
  opm(0x30, 0x00);
  opm(0x08, 0x78);
  p.emit({0xC9});
  p.at(0x0300);
  opm(0x08, 0x00);
  p.emit({0xC9});
  return p.bytes;
}

// Four 128 KB pages, page n filled with 0x10 + n.
inline std::vector<uint8_t> Pcm() {
  std::vector<uint8_t> pcm(0x80000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(0x10 + i / 0x20000);
  return pcm;
}

}  // namespace atlustest

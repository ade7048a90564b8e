// The Irem M72 board tests' sound programs, shared with the family tone table.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/player_link.h"
#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "cpu/env/cpu_info.h"
#include "drivers/irem/irem_family.h"
#include "drivers/irem/irem_m72_driver.h"
#include "tests/drivers/board_fixture.h"

namespace iremm72test {

using boardtest::Image;

// An R-Type style program in interrupt mode 0. The board's vector byte picks
// the restart: RST 18h for a code, RST 08h for the YM2151, RST 20h at boot.
// The code handler reads port 02h, acknowledges on 42h, and starts the
// YM2151 tone for code 10h or keys it off for code 00h.
inline std::vector<uint8_t> ToneProgram() {
  Image p(0x10000);
  p.emit({0xF3, 0xC3, 0x00, 0x01});                                   // DI / JP 0100h
  p.at(0x0008).emit({0xFB, 0xED, 0x4D});                              // EI / RETI
  p.at(0x0018).emit({0xC3, 0x00, 0x02});                              // JP 0200h
  p.at(0x0020).emit({0xFB, 0xED, 0x4D});
  p.at(0x0100).emit({0x31, 0x00, 0xFF, 0xED, 0x46, 0xFB, 0x18, 0xFE});  // LD SP / IM 0 / EI / JR $
  p.at(0x0200).emit({0xF5, 0xDB, 0x02, 0xD3, 0x42});                  // PUSH AF / IN A,(02h) / OUT (42h),A
  p.emit(boardtest::Z80IfA(0x10, boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x00, 0x01)));
  p.emit(boardtest::Z80IfA(0x00, boardtest::Z80WritesOut({{0x08, 0x00}}, 0x00, 0x01)));
  p.emit({0xF1, 0xFB, 0xED, 0x4D});                                   // POP AF / EI / RETI
  return p.bytes;
}

// A program that never takes an interrupt: the board's lines stay as the
// test sets them.
inline std::vector<uint8_t> IdleProgram() { return boardtest::Z80IdleProgram(0x10000); }

// Single-byte Z80 instructions that touch no memory: an image of them runs
// harmlessly wherever the copy put it, and their order shows where each byte
// came from.
inline constexpr uint8_t kHarmless[] = {0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C, 0x3C, 0x05,
                                 0x0D, 0x15, 0x1D, 0x25, 0x2D, 0x3D, 0x07, 0x0F};
inline std::vector<uint8_t> HarmlessHalf(int salt) {
  std::vector<uint8_t> half(IremM72Driver::kHalfSize);
  for (size_t i = 0; i < half.size(); ++i) half[i] = kHarmless[(i * 5 + i / 7 + salt) % std::size(kHarmless)];
  return half;
}

}  // namespace iremm72test

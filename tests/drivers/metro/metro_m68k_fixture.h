// The Metro 68000 board tests' programs, shared with the family tone table.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/timer.h"
#include "drivers/metro/metro_family.h"
#include "drivers/metro/metro_m68k_single_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2413.h"
#include "tests/drivers/board_fixture.h"

namespace metrom68ktest {

using boardtest::Image;
using Metro = MetroM68KSingleDriver;

inline constexpr uint16_t kTickCount = 0x0000;  // work RAM words the game's routines keep
inline constexpr uint16_t kLastCode = 0x0010;

inline void Words(Image& p, uint32_t at, std::initializer_list<uint16_t> words) {
  p.at(at);
  p.words(words);
}

// MOVE.B #value,address
inline void MoveB(Image& p, uint8_t value, uint32_t address) {
  p.words({0x13FC, value, uint16_t(address >> 16), uint16_t(address)});
}

// A Dokyusei program in miniature: the reset vectors into the boot the
// board writes at 528h, and the game's routines that boot, tick and request
// routines call:
//   60B8  sound start-up: RTS
//   5D5C  tick: ADDQ.W #1,$FF0000 / RTS      5CC6  second tick: RTS
//   60FC  request: MOVE.W D7,$FF0010 / CMPI.W #$FF,D7 / BEQ.W stop
//         the YM2413 tone / RTS
//   stop: key off / RTS
inline std::vector<uint8_t> DokyuseiProgram() {
  Image p(0x8000);
  Words(p, 0, {0x00FF, 0xFF00, 0x0000, 0x0528});
  Words(p, 0x60B8, {0x4E75});
  Words(p, 0x5D5C, {0x5279, 0x00FF, 0x0000, 0x4E75});
  Words(p, 0x5CC6, {0x4E75});
  Words(p, 0x60FC, {0x33C7, 0x00FF, kLastCode, 0x0C47, 0x00FF, 0x6700, 0x0000});
  const size_t branch = p.pc - 2;
  for (const auto& [reg, value] : boardtest::OpllToneWrites()) {
    MoveB(p, reg, 0xC00001);
    MoveB(p, value, 0xC00003);
  }
  p.words({0x4E75});
  const size_t stop = p.pc;
  p.bytes[branch] = uint8_t((stop - branch) >> 8);
  p.bytes[branch + 1] = uint8_t(stop - branch);
  MoveB(p, 0x20, 0xC00001);
  MoveB(p, 0x00, 0xC00003);
  p.words({0x4E75});
  return p.bytes;
}

// Mouja's boot calls 17618h and 1353Eh; both return at once.
inline std::vector<uint8_t> MoujaProgram() {
  Image p(0x20000);
  Words(p, 0, {0x00FF, 0xFF00, 0x0000, 0x0E00});
  Words(p, 0x17618, {0x4E75});
  Words(p, 0x1353E, {0x4E75});
  return p.bytes;
}

// The even (first = 0) or odd bytes of a program.
inline std::vector<uint8_t> Half(const std::vector<uint8_t>& program, size_t first) {
  std::vector<uint8_t> out;
  for (size_t i = first; i < program.size(); i += 2) out.push_back(program[i]);
  return out;
}

}  // namespace metrom68ktest

// JSA board fixture programs, shared by the board test and its benchmark.
// Reset at 4000h idles; the NMI reads the latch (2802h).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/board_fixture.h"

namespace jsatest {

inline constexpr int kToneCode = 0x10;
inline constexpr uint8_t kPokeyDivider = 71;

// For code 10h the NMI keys a YM2151 tone at 2000h/2001h.
inline std::vector<uint8_t> ToneProgram() {
  boardtest::Image p = m6502test::Program(0x4000, 0x4100, 0x4300, false);
  const std::vector<uint8_t> tone = m6502test::WritesStore(boardtest::OpmToneWrites(), 0x2000, 0x2001);
  p.at(0x4100).emit({0x48, 0xAD, 0x02, 0x28, 0xC9, 0x10, 0xD0, uint8_t(tone.size())}).emit(tone).emit({0x68, 0x40});
  p.at(0x4300).emit({0x40});
  return p.bytes;
}

// JSA-1 with every chip sounding: for code 10h the NMI keys the YM2151
// tone and a POKEY tone (2C00h) and sets the speech chip talking from its
// data latch (2A00h, sent on a rising bit 1 of the control at 2A04h); the
// 4 ms IRQ acknowledges itself (2806h) and feeds the speech chip a byte.
inline std::vector<uint8_t> AllChipsProgram() {
  boardtest::Image p = m6502test::Program(0x4000, 0x4100, 0x4300, true);
  std::vector<uint8_t> body = m6502test::WritesStore(boardtest::OpmToneWrites(), 0x2000, 0x2001);
  std::vector<std::pair<uint16_t, uint8_t>> stores;
  for (const auto& [reg, value] : m6502test::PokeyToneWrites(kPokeyDivider))
    stores.push_back({uint16_t(0x2C00 + reg), value});
  stores.insert(stores.end(), {{0x2A00, 0x60}, {0x2A04, 0x00}, {0x2A04, 0x02}});
  const std::vector<uint8_t> more = m6502test::Stores(stores);
  body.insert(body.end(), more.begin(), more.end());
  const uint16_t done = static_cast<uint16_t>(0x4100 + 11 + body.size());
  // PHA / LDA 2802h / CMP #10h / BEQ +3 / JMP done / body / done: PLA / RTI
  p.at(0x4100).emit({0x48, 0xAD, 0x02, 0x28, 0xC9, 0x10, 0xF0, 0x03, 0x4C, uint8_t(done), uint8_t(done >> 8)});
  p.emit(body).emit({0x68, 0x40});
  const std::vector<uint8_t> feed = m6502test::Stores({{0x2A00, 0x33}, {0x2A04, 0x00}, {0x2A04, 0x02}});
  p.at(0x4300).emit({0x48, 0xAD, 0x06, 0x28}).emit(feed).emit({0x68, 0x40});
  return p.bytes;
}

}  // namespace jsatest

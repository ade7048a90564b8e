// Return of the Jedi's sound program for the tests: its polling loop keys a
// POKEY tone for code 10h.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/board_fixture.h"

namespace jeditest {

constexpr uint8_t kDivider = 59;

// With `delay_rounds`, the code waits that many rounds of 329,225 cycles
// (0.218 s each at the board's 1.512 MHz) before it keys the tone.
inline std::vector<uint8_t> ToneProgram(uint8_t delay_rounds = 0) {
  boardtest::Image p(0x10000);
  std::vector<std::pair<uint16_t, uint8_t>> stores;
  for (const auto& [reg, value] : m6502test::PokeyToneWrites(kDivider)) stores.push_back({uint16_t(0x0800 + reg), value});
  const std::vector<uint8_t> tone = m6502test::Stores(stores);
  p.at(0x8000).emit({0x78, 0xA2, 0xFF, 0x9A});
  p.at(0x8004).emit({0xAD, 0x01, 0x1C, 0x10, 0xFB, 0xAD, 0x00, 0x18, 0xC9, 0x10, 0xD0, 0xF4});
  // LDA #rounds; LDY #0; LDX #0; DEX; BNE -3; DEY; BNE -8; SEC; SBC #1; BNE -15
  if (delay_rounds)
    p.emit({0xA9, delay_rounds, 0xA0, 0x00, 0xA2, 0x00, 0xCA, 0xD0, 0xFD, 0x88, 0xD0, 0xF8, 0x38, 0xE9, 0x01, 0xD0, 0xF1});
  p.emit(tone);
  p.emit({0x4C, 0x04, 0x80});
  p.at(0xFFFA).word_le(0x8200).word_le(0x8000).word_le(0x8200);
  p.at(0x8200).emit({0x40});
  return p.bytes;
}

}  // namespace jeditest

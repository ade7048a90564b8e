// The Atari Tetris board test's game program, shared with the family tone table.
#pragma once

#include "drivers/atari/atari_family.h"
#include "drivers/atari/tetris_driver.h"
#include "drivers/base/driver_info.h"
#include "sound/chips/pokey.h"
#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/board_fixture.h"

namespace tetristest {

inline constexpr uint16_t kInits = 0x20, kUpdates = 0x21, kStartedWith = 0x22, kStarts = 0x23;
inline constexpr uint8_t kDivider = 71;

// A synthetic game: its sound init, update and start at the addresses the
// player calls (start keeps A and, for 10h, keys a POKEY tone), and an IRQ
// routine that saves the registers and ends in the player's code.
inline std::vector<uint8_t> Game() {
  boardtest::Image p(0x10000);
  p.at(AtariTetrisDriver::kSoundInit).emit({0xE6, kInits, 0x60});
  p.at(AtariTetrisDriver::kSoundUpdate).emit({0xE6, kUpdates, 0x60});
  std::vector<std::pair<uint16_t, uint8_t>> stores;
  for (const auto& [reg, value] : m6502test::PokeyToneWrites(kDivider)) stores.push_back({uint16_t(0x2800 + reg), value});
  const std::vector<uint8_t> tone = m6502test::Stores(stores);
  p.at(AtariTetrisDriver::kSoundStart)
      .emit({0x85, kStartedWith, 0xE6, kStarts, 0xC9, 0x10, 0xD0, uint8_t(tone.size())})
      .emit(tone)
      .emit({0x60});
  p.at(0x5000).emit({0x48, 0x8A, 0x48, 0x98, 0x48, 0x4C, 0x13, 0xD7});
  p.at(0xFFFA).word_le(0x5000).word_le(AtariTetrisDriver::kMainLoop).word_le(0x5000);
  return p.bytes;
}

}  // namespace tetristest

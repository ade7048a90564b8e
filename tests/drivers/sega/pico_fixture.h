// The Pico cartridge of the board's tests and what its routines keep in work RAM.
#pragma once

#include <cstdint>
#include <vector>

#include <initializer_list>
#include "drivers/sega/pico_driver.h"
#include "tests/drivers/board_fixture.h"

namespace picotest {

inline constexpr int kTonePeriod = 254;
inline constexpr uint32_t kFrames = 0x0000;     // work-RAM word counted by the frame routine
inline constexpr uint32_t kRequested = 0x0010;  // work-RAM word: D0 seen by the request routine
inline constexpr uint32_t kInitRan = 0x0020;    // work-RAM byte set by the init routine

inline void Words(boardtest::Image& p, uint32_t at, std::initializer_list<uint16_t> words) {
  p.at(at);
  for (uint16_t w : words) p.emit({uint8_t(w >> 8), uint8_t(w)});
}

// A cartridge with the game routines the table rows name: a frame routine
// that sets a SEGA PSG tone through 0xC00011 and counts frames, a request
// routine that keeps D0 and an init routine that marks its run.
inline std::vector<uint8_t> Cartridge(uint32_t frame_routine, size_t size = 0x20000) {
  boardtest::Image p(size);
  Words(p, 0, {0x00FF, 0xFF00});  // supervisor stack at the top of work RAM
  const uint16_t lo = 0x80 | (kTonePeriod & 0x0F), hi = kTonePeriod >> 4;
  Words(p, frame_routine,
        {0x13FC, lo, 0x00C0, 0x0011, 0x13FC, hi, 0x00C0, 0x0011, 0x13FC, 0x0090, 0x00C0, 0x0011,  // MOVE.B #,$C00011
         0x5279, 0x00FF, 0x0000, 0x4E75});  // ADDQ.W #1,$FF0000 / RTS
  Words(p, 0x2000, {0x33C0, 0x00FF, 0x0010, 0x4E75});          // MOVE.W D0,$FF0010 / RTS
  Words(p, 0x3000, {0x13FC, 0x0001, 0x00FF, 0x0020, 0x4E75});  // MOVE.B #1,$FF0020 / RTS
  return p.bytes;
}

}  // namespace picotest

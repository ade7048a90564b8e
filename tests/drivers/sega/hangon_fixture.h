// Made-up tone programs for the Hang On family's YM2203 boards, each keying
// the YM2203 tone for kToneCode:
// - Hang On: the NMI reads the code at C000h and writes the chip at
//   D000h/D001h;
// - Space Harrier: the NMI reads port 40h and writes the chip in its window
//   at D000h/D001h;
// - Enduro Racer (one YM2203): the program polls C000h and writes the chip
//   at ports 00h/01h.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace hangontest {

inline constexpr uint8_t kToneCode = 0x10;
// The boards' YM2203 runs at 4 MHz.
inline double ToneHz() { return boardtest::OpnToneHz(4000000.0); }

inline std::vector<uint8_t> HangOnToneProgram() {
  return boardtest::Z80HandlerProgram(0x4000, 0x0000, true, {0x3A, 0x00, 0xC0}, kToneCode,
                                      boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xD000, 0xD001));
}

inline std::vector<uint8_t> SpaceHarrierToneProgram() {
  return boardtest::Z80HandlerProgram(0x4000, 0x0000, true, {0xDB, 0x40}, kToneCode,
                                      boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xD000, 0xD001));
}

inline std::vector<uint8_t> EnduroRacerToneProgram() {
  return boardtest::Z80PollProgram(0x4000, 0xD000, {0x3A, 0x00, 0xC0}, kToneCode,
                                   boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01));
}

}  // namespace hangontest

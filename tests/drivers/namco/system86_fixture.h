// The System 86 sound program and voice ROM of the board's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/namco/namco_fixture.h"

namespace system86test {

using namcotest::M6809Writes;  // LDAA #n / STAA ext: the same bytes on the HD63701

// HD63701 program at 0x4000 (the item's offset): LDS #01FFh / the YM2151
// tone at the chip's address / LDAA #5Ah / STAA 2000h / BRA *.
inline std::vector<uint8_t> System86Program(uint16_t opm) {
  boardtest::Image p(0xC000);
  p.emit({0x8E, 0x01, 0xFF});
  p.emit(M6809Writes(boardtest::OpmToneWrites(), opm, static_cast<uint16_t>(opm + 1)));
  p.emit({0x86, 0x5A, 0xB7, 0x20, 0x00, 0x20, 0xFE});
  p.at(0xBFFE).emit({0x40, 0x00});
  return p.bytes;
}

// The voice ROM: bank 0's table gives sample 7 the start 0x0100.
inline std::vector<uint8_t> VoiceRom() {
  boardtest::Image p(0x1000);
  p.at(12).emit({0x01, 0x00});
  return p.bytes;
}

}  // namespace system86test

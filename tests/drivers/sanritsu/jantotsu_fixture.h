// The Jantotsu game program of the board tests and the renderer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/sanritsu/jantotsu_driver.h"
#include "tests/drivers/board_fixture.h"

namespace jantotsufix {

inline constexpr uint8_t kLongSample = 0x43;  // 3056 bytes: 6112 nibbles at 6 kHz
inline constexpr uint16_t kTuneCopy = 0xC300;
inline constexpr uint16_t kStops = 0xC302;
inline constexpr uint16_t kNmis = 0xC310;

// A game in miniature: it starts in the command loop Open writes, counts
// its NMIs, and has the three routines the loop calls. Effects write the
// code as the sample page (none for 0); tunes keep A; the stop routine
// counts and returns 0.
inline std::vector<uint8_t> GameProgram() {
  boardtest::Image p(JantotsuDriver::kProgramSize);
  for (size_t i = 0; i < p.bytes.size(); ++i) p.bytes[i] = uint8_t(i * 5 + 1);
  p.at(0x0000).emit({0xF3, 0x31, 0xF0, 0xC7, 0xC3, 0x2E, 0x04});  // DI / LD SP,C7F0h / JP 042Eh
  p.at(0x0066).emit({0xF5, 0x3A, uint8_t(kNmis), uint8_t(kNmis >> 8), 0x3C, 0x32, uint8_t(kNmis),
                     uint8_t(kNmis >> 8), 0xF1, 0xED, 0x45});
  p.at(0x9000).emit({0xB7, 0xC8, 0xD3, 0x02, 0xD3, 0x03, 0xC9});  // OR A / RET Z / OUT (2),A / OUT (3),A
  p.at(0x43AA).emit({0x32, uint8_t(kTuneCopy), uint8_t(kTuneCopy >> 8), 0xC9});
  p.at(0x9116).emit({0x3A, uint8_t(kStops), uint8_t(kStops >> 8), 0x3C, 0x32, uint8_t(kStops),
                     uint8_t(kStops >> 8), 0xAF, 0xC9});
  return p.bytes;
}

// Loud OKI ADPCM: the largest steps up and down in turn.
inline std::vector<uint8_t> LoudAdpcm() { return std::vector<uint8_t>(JantotsuDriver::kAdpcmSize, 0x7F); }

}  // namespace jantotsufix

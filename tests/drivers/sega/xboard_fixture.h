// A made-up program for the X-Board family: code 1 (polled at 0xF800, or
// where the board leaves its code, or read from port 40h in the NMI
// handler) keys a looped tone on voice 0 of the 315-5218: 256 sample bytes
// of eight 32-byte sine periods.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace xboardtest {

using boardtest::Image;

inline constexpr uint8_t kToneCode = 0x01;
inline constexpr uint16_t kNmiCount = 0xF900;

// 315-5218 clock 16 MHz / 512 = 31250 chip samples a second, pitch 80h = half
// a byte each, 32 bytes a period.
inline double ToneHz() { return 31250.0 * (128.0 / 256.0) / 32.0; }

// Voice 0's registers, stopped first and started last.
inline std::vector<std::pair<uint8_t, uint8_t>> VoiceWrites() {
  return {{0x86, 0x01}, {0x84, 0x00}, {0x85, 0x00}, {0x04, 0x00}, {0x05, 0x00}, {0x06, 0x00},
          {0x07, 0x80}, {0x02, 0x7F}, {0x03, 0x7F}, {0x86, 0x00}};
}

// Z80 (`poll` F800h):
//   0000  DI / LD SP,0000h
//   0004  LD A,(poll) / CP 01h / CALL Z,0100h / JR 0004h      polled code
//   0066  NMI: PUSH AF / PUSH HL / the 16-bit count at F900h + 1
//         IN A,(40h) / CP 01h / CALL Z,0100h
//         POP HL / POP AF / RETN
//   0100  the voice writes at F0xxh / XOR A / LD (poll),A / RET
inline std::vector<uint8_t> Z80Program(uint16_t poll = 0xF800) {
  const uint8_t lo = uint8_t(poll), hi = uint8_t(poll >> 8);
  Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0x00, 0x3A, lo, hi, 0xFE, kToneCode, 0xCC, 0x00, 0x01, 0x18, 0xF6});
  p.at(0x0066).emit({0xF5, 0xE5, 0x2A, 0x00, 0xF9, 0x23, 0x22, 0x00, 0xF9});
  p.emit({0xDB, 0x40, 0xFE, kToneCode, 0xCC, 0x00, 0x01});
  p.emit({0xE1, 0xF1, 0xED, 0x45});
  p.at(0x0100);
  for (const auto& [reg, value] : VoiceWrites()) p.emit({0x3E, value, 0x32, reg, 0xF0});
  p.emit({0xAF, 0x32, lo, hi, 0xC9});
  return p.bytes;
}

inline std::vector<uint8_t> SineRom() {
  std::vector<uint8_t> rom(0x100);
  for (size_t i = 0; i < rom.size(); ++i)
    rom[i] = static_cast<uint8_t>(128.0 + 96.0 * std::sin(2.0 * M_PI * double(i) / 32.0));
  return rom;
}

}  // namespace xboardtest

// The Twin16 board's sound program in miniature, shared by the tests and the
// benchmark: an IM 1 handler at 0038h reads the latch at 0xA000 and, for
// code 0x12, keys the YM2151 tone at 0xC000/0xC001; code 0 keys it off.
// Code 0x13 starts everything the board has at once: the tone, a looping
// 007232 sample on channel A and uPD7759 sample 0.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace twin16test {

constexpr uint8_t kToneCode = 0x12;
constexpr uint8_t kAllChipsCode = 0x13;

// Chip writes through memory: LD A,value / LD (address),A.
inline std::vector<uint8_t> Stores(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (const auto& [address, value] : writes)
    code.insert(code.end(), {0x3E, value, 0x32, uint8_t(address), uint8_t(address >> 8)});
  return code;
}

inline std::vector<uint8_t> ToneWrites() {
  return boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xC000, 0xC001);
}

// The 007232's channel A from address 0, pitch 0x1F0, looping, keyed on by
// a write of register 5; then uPD7759 sample 0: reset high, number 0 at
// 0xD000, START low then high through 0xE000 (inverted).
inline std::vector<uint8_t> PcmWrites() {
  return Stores({{0xB000, 0xF0}, {0xB001, 0x01}, {0xB002, 0x00}, {0xB003, 0x00}, {0xB004, 0x00},
                 {0xB00C, 0xFF}, {0xB00D, 0x01}, {0xB005, 0x00}, {0x9000, 0x02}, {0xD000, 0x00},
                 {0xE000, 0x01}, {0xE000, 0x00}});
}

inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x8000);
  // DI / LD SP,87F0h / IM 1 / EI / JR $
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  // 0038: PUSH AF / LD A,(A000h) / CALL 0100h / POP AF / EI / RETI
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0xA0, 0xCD, 0x00, 0x01, 0xF1, 0xFB, 0xED, 0x4D});
  // 0100: the code in A.
  p.at(0x0100)
      .emit(boardtest::Z80IfA(kToneCode, ToneWrites()))
      .emit({0xFE, kAllChipsCode, 0xC2, 0x00, 0x03})  // CP 13h / JP NZ,0300h
      .emit(ToneWrites())
      .emit(PcmWrites())
      .emit({0xC9});
  // 0300: code 0 keys channel 0 off (register 08h = 00h).
  p.at(0x0300).emit({0xB7, 0xC0}).emit(Stores({{0xC000, 0x08}, {0xC001, 0x00}})).emit({0xC9});
  return p.bytes;
}

// 007232 samples: a square of 32-sample half periods at mid-scale +/- 0x30
// (7-bit values; bit 7 would end the sample), to the end of the region.
inline std::vector<uint8_t> PcmRom() {
  std::vector<uint8_t> rom(0x20000, 0x40);
  for (size_t i = 0; i + 1 < rom.size(); ++i) rom[i] = ((i / 32) & 1) ? 0x70 : 0x10;
  rom.back() = 0x80;
  return rom;
}

// uPD7759 sample 0 at 0x200: blocks of 256 nibbles at rate divider 8 (header
// 0x47) of a changing nibble pattern, ended by a 0 header.
inline std::vector<uint8_t> UpdRom() {
  std::vector<uint8_t> rom(0x80000, 0);
  rom[0] = 0;
  rom[5] = 0x01;
  rom[6] = 0x00;
  size_t at = 0x201;
  uint32_t noise = 1;
  while (at + 130 < 0x7F000) {
    rom[at] = 0x47;
    for (size_t i = 1; i <= 128; ++i) {
      noise = noise * 1103515245u + 12345u;
      rom[at + i] = uint8_t(noise >> 16);
    }
    at += 129;
  }
  rom[at] = 0x00;
  return rom;
}

}  // namespace twin16test

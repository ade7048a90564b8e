// A program of the 054539 boards: the interrupt handler reads the latch and,
// for code 1, keys channel 0 on an 8-bit square wave at pitch 0x10000 (one
// sample per chip sample: 48000 / 48 = 1000 Hz); code 0 keys it off. The NMI
// handler counts its calls in the word at 0xC100.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace k054539test {

constexpr double kToneHz = 1000.0;
constexpr uint16_t kNmiCount = 0xC100;

// 24 samples high, 24 low, then the end marker that loops to 0.
inline std::vector<uint8_t> SquarePcm() {
  std::vector<uint8_t> pcm(24, 0x60);
  pcm.insert(pcm.end(), 24, 0xA0);
  pcm.push_back(0x80);
  return pcm;
}

inline std::vector<uint8_t> Store(uint16_t address, uint8_t value) {
  return {0x3E, value, 0x32, uint8_t(address), uint8_t(address >> 8)};
}

// `chip` is the Z80 address of register 0, `latch` the cell read.
inline std::vector<uint8_t> Program(uint16_t chip, uint16_t latch, size_t size = 0x8000) {
  const std::pair<uint16_t, uint8_t> key_on[] = {
      {0x22F, 0x01}, {0x000, 0x00}, {0x001, 0x00}, {0x002, 0x01}, {0x003, 0x00}, {0x004, 0x00},
      {0x005, 0x88}, {0x008, 0x00}, {0x009, 0x00}, {0x00A, 0x00}, {0x00C, 0x00}, {0x00D, 0x00},
      {0x00E, 0x00}, {0x200, 0x00}, {0x201, 0x01}, {0x214, 0x01}};
  std::vector<uint8_t> on;
  for (const auto& [reg, value] : key_on) {
    const std::vector<uint8_t> s = Store(uint16_t(chip + reg), value);
    on.insert(on.end(), s.begin(), s.end());
  }
  boardtest::Image p(size);
  // DI / LD SP,DFF0h / IM 1 / EI / JR $
  p.emit({0xF3, 0x31, 0xF0, 0xDF, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  // 0038: JP 0100h. 0100: PUSH AF / PUSH BC / LD A,(latch) / LD B,A /
  // [code 1] / LD A,B / [code 0] / POP BC / POP AF / EI / RETI
  p.at(0x0038).emit({0xC3, 0x00, 0x01});
  p.at(0x0100).emit({0xF5, 0xC5, 0x3A, uint8_t(latch), uint8_t(latch >> 8), 0x47});
  p.emit(boardtest::Z80IfA(1, on)).emit({0x78}).emit(boardtest::Z80IfA(0, Store(uint16_t(chip + 0x215), 0x01)));
  p.emit({0xC1, 0xF1, 0xFB, 0xED, 0x4D});
  // 0066: PUSH HL / LD HL,(C100h) / INC HL / LD (C100h),HL / POP HL / RETN
  p.at(0x0066).emit({0xE5, 0x2A, 0x00, 0xC1, 0x23, 0x22, 0x00, 0xC1, 0xE1, 0xED, 0x45});
  return p.bytes;
}

}  // namespace k054539test

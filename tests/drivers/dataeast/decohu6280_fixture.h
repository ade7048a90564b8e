// A hand-assembled HuC6280 program for the Data East HuC6280 boards: it maps
// RAM, the I/O page, the YM2151 and the latch, starts the on-chip timer at
// `timer_latch` and idles. IRQ1 reads the latch and keys a YM2151 tone for
// code 0x10 or keys it off for code 1; the timer interrupt counts ticks in
// the first RAM word (physical 0x1F0000) and acknowledges at 0x1FF403.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace decohutest {

inline constexpr uint8_t kToneCode = 0x10;
inline constexpr uint8_t kStopCode = 0x01;

// LDA #value / STA address.
inline std::vector<uint8_t> Store(uint16_t address, uint8_t value) {
  return {0xA9, value, 0x8D, uint8_t(address), uint8_t(address >> 8)};
}

inline std::vector<uint8_t> OpmWrite(uint8_t reg, uint8_t value) {
  std::vector<uint8_t> out = Store(0x4000, reg);  // logical 0x4000 = physical 0x110000
  const std::vector<uint8_t> data = Store(0x4001, value);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline std::vector<uint8_t> Program(uint8_t timer_latch) {
  boardtest::Image p(0x2000);
  // Reset (physical 0x0000, logical 0xE000 while every MPR is 0).
  p.at(0x0000).emit({0xD4});                    // CSH
  p.emit({0xA9, 0xF8, 0x53, 0x02});             // MPR1 = RAM (0x2000)
  p.emit({0xA9, 0xFF, 0x53, 0x01});             // MPR0 = I/O page (0x0000)
  p.emit({0xA9, 0x88, 0x53, 0x04});             // MPR2 = 0x110000 (0x4000)
  p.emit({0xA9, 0xA0, 0x53, 0x08});             // MPR3 = 0x140000 (0x6000)
  p.emit({0xA2, 0xFF, 0x9A});                   // LDX #FF / TXS
  p.emit(Store(0x0C00, timer_latch));           // timer reload
  p.emit(Store(0x0C01, 0x01));                  // timer on
  p.emit({0x9C, 0x02, 0x14});                   // STZ $1402: every source enabled
  p.emit({0x58, 0x80, 0xFE});                   // CLI / BRA $
  // IRQ1: the code.
  p.at(0x0100).emit({0x48, 0xAD, 0x00, 0x60});  // PHA / LDA $6000
  p.emit({0xC9, kToneCode, 0xD0, 0x03, 0x4C, 0x00, 0xE2});
  p.emit({0xC9, kStopCode, 0xD0, 0x03, 0x4C, 0x00, 0xE3});
  p.emit({0x68, 0x40});                         // PLA / RTI
  p.at(0x0200);
  for (const auto& [reg, value] : boardtest::OpmToneWrites()) p.emit(OpmWrite(reg, value));
  p.emit({0x68, 0x40});
  p.at(0x0300).emit(OpmWrite(0x08, 0x00)).emit({0x68, 0x40});
  // Timer: a 16-bit tick count, then the acknowledge.
  p.at(0x0400).emit({0x48, 0xEE, 0x00, 0x20, 0xD0, 0x03, 0xEE, 0x01, 0x20});
  p.emit({0x8D, 0x03, 0x14, 0x68, 0x40});
  p.at(0x0500).emit({0x40});                    // IRQ2, NMI: RTI
  p.at(0x1FF6).word_le(0xE500).word_le(0xE100).word_le(0xE400).word_le(0xE500).word_le(0xE000);
  return p.bytes;
}

}  // namespace decohutest

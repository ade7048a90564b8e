// The tone programs of the UPL PSG boards' tests.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/upl/mouser_driver.h"
#include "tests/drivers/board_fixture.h"

namespace upltest {

inline constexpr uint16_t kTonePeriod = 0x100;
inline double AyToneHz(double clock) { return clock / (16.0 * kTonePeriod); }
inline std::vector<uint8_t> AyToneStores(uint16_t reg, uint16_t data) {
  return boardtest::Z80WritesStore(boardtest::AyToneWrites(kTonePeriod), reg, data);
}

// A program that sets the stack, polls `address` until it reads 10h, writes
// `tone` and idles.
inline std::vector<uint8_t> PollingProgram(uint16_t stack, uint16_t address, const std::vector<uint8_t>& tone) {
  boardtest::Image p(0x8000);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8)});
  p.emit({0x3A, uint8_t(address), uint8_t(address >> 8), 0xFE, 0x10, 0x20, 0xF9});  // poll
  p.emit(tone).emit({0x18, 0xFE});
  return p.bytes;
}

// Mouser in miniature: IM 1 idling with interrupts on. The IRQ routine reads
// the latch and, for 10h, sets the tone on PSG 1 (register on port 01h, data
// on 00h). The NMI routine counts itself at 2000h and lowers the NMI by
// writing 4000h only once 2001h is set.
inline std::vector<uint8_t> MouserProgram() {
  boardtest::Image p(0x1000);
  p.emit({0xF3, 0x31, 0x00, 0x24, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0x30});
  p.emit(boardtest::Z80IfA(0x10, boardtest::Z80WritesOut(boardtest::AyToneWrites(kTonePeriod), 0x01, 0x00)));
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0x20, 0x3C, 0x32, 0x00, 0x20,  // count
                     0x3A, 0x01, 0x20, 0xB7, 0x28, 0x03, 0x32, 0x00, 0x40,  // lower when allowed
                     0xF1, 0xED, 0x45});
  return p.bytes;
}

}  // namespace upltest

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

// Nova 2001's game in miniature: its sound set-up at 1A7Ch marks E500h; its
// update at 30D0h sets the tone on PSG A for code 10h at E400h.
inline std::vector<uint8_t> NovaGame() {
  boardtest::Image p(0x8000);
  p.at(0x1A7C).emit({0x3E, 0x77, 0x32, 0x00, 0xE5, 0xC9});
  p.at(0x30D0).emit({0x3A, 0x00, 0xE4}).emit(boardtest::Z80IfA(0x10, AyToneStores(0xC002, 0xC000))).emit({0xC9});
  p.at(0x6000).emit(boardtest::Pattern(0x1000, 7));
  return p.bytes;
}

// Penguin-Kun's game in miniature: 0147h points a call log at C200h, 0C21h
// appends A to it (and for 2Ah sets the tone on PSG A), the rest return.
inline std::vector<uint8_t> PenguinGame() {
  boardtest::Image p(0x8000);
  p.at(0x0147).emit({0x21, 0x00, 0xC2, 0x22, 0x00, 0xC1, 0xC9});
  p.at(0x0B6F).emit({0xC9});
  p.at(0x0BCD).emit({0xC9});
  p.at(0x0C21).emit({0xE5, 0x2A, 0x00, 0xC1, 0x77, 0x23, 0x22, 0x00, 0xC1, 0xE1});
  p.emit(boardtest::Z80IfA(0x2A, AyToneStores(0xA000, 0xA001))).emit({0xC9});
  p.at(0x0C38).emit({0xC9});
  p.at(0x015D).emit({0x76});
  return p.bytes;
}

// Super Elephant's program: its start is patched over (the patch clears
// the RAM and jumps to 05C1h), where it polls the code at 401Ah and, for
// 10h, sets the tone on the YM2149.
inline std::vector<uint8_t> SuperElephantProgram() {
  boardtest::Image p(0x4000);
  p.emit({0xF3, 0x31, 0xFF, 0x43, 0xC3, 0x10, 0x00});
  p.at(0x0010).emit({0x76, 0x76});  // replaced by the patch
  p.at(0x05C1).emit({0x3A, 0x1A, 0x40, 0xFE, 0x10, 0x20, 0xF9}).emit(AyToneStores(0x8000, 0x8001)).emit({0x18, 0xFE});
  return p.bytes;
}

}  // namespace upltest

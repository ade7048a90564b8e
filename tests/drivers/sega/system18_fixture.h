// The System 18 sound program of the board's tests: the YM3438 tone, the RF5C68 wave and the timer.
#pragma once

#include <cstdint>
#include <vector>

#include <utility>
#include "drivers/sega/sega_system18_driver.h"
#include "tests/drivers/board_fixture.h"

namespace system18test {

inline constexpr int kToneCode = 0x10;
inline constexpr int kWaveCode = 0x20;
inline constexpr int kTimerCode = 0x30;
// Timer A of the YM3438 at 8 MHz: (1024 - 924) ticks of 144 / 8 MHz.
inline constexpr double kTimerAHz = 8000000.0 / 144.0 / 100.0;

// The YM2203 tone of the board fixture with both outputs on (register 0xB4,
// which the YM3438 needs): its pitch at 8 MHz, the YM3438 running at clock
// / 144 where the YM2203 runs at clock / 72.
inline std::vector<std::pair<uint8_t, uint8_t>> ToneWrites() {
  std::vector<std::pair<uint8_t, uint8_t>> w = {{0xB4, 0xC0}};
  for (const auto& p : boardtest::OpnToneWrites()) w.push_back(p);
  return w;
}
inline double ToneHz() { return boardtest::OpnToneHz(8000000.0) / 2.0; }

// RF5C68 writes through 0xC000-0xC008.
inline std::vector<uint8_t> PcmWrites(const std::vector<std::pair<uint8_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (const auto& [reg, value] : writes) code.insert(code.end(), {0x3E, value, 0x32, reg, 0xC0});
  return code;
}

// A square wave of 64 samples a period in wave-memory bank 0, written
// through the 0xD000 window, looped by voice 0 at FD 0x0800 (one sample
// every 308 / 8 MHz): 8 MHz / 308 / 64 Hz.
inline constexpr double kWaveHz = 8000000.0 / 308.0 / 64.0;
inline std::vector<uint8_t> WaveRoutine() {
  std::vector<uint8_t> code = PcmWrites({{0x07, 0x80}});  // bank mode, bank 0
  code.insert(code.end(), {0x21, 0x00, 0xD0,              // LD HL,D000h
                           0x7D, 0xE6, 0x20, 0x3E, 0xC0,  // loop: LD A,L / AND 20h / LD A,C0h
                           0x28, 0x02, 0x3E, 0x40,        // JR Z,+2 / LD A,40h
                           0x77, 0x23, 0x7C, 0xFE, 0xE0,  // LD (HL),A / INC HL / LD A,H / CP E0h
                           0x20, 0xF0,                    // JR NZ,loop
                           0x3E, 0xFF, 0x32, 0xFF, 0xDF});  // the loop mark at 0FFFh
  const auto regs = PcmWrites({{0x07, 0xC0}, {0x00, 0xFF}, {0x01, 0xFF}, {0x02, 0x00}, {0x03, 0x08},
                               {0x04, 0x00}, {0x05, 0x00}, {0x06, 0x00}, {0x08, 0xFE}});
  code.insert(code.end(), regs.begin(), regs.end());
  code.push_back(0xC9);
  return code;
}

// Z80: DI / LD SP,FFF0h / IM 1 / EI / JR $. IRQ: count at E102h, reset
// timer A's flag (register 27h = 15h); EI / RETI. NMI: count at E100h, IN
// A,(C0h); code 10h calls the tone at 0200h, code 20h the wave at 0400h,
// code 30h starts timer A at 924, code 0 keys channel 0 off; RETN.
inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0xFF, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0xE5, 0x2A, 0x02, 0xE1, 0x23, 0x22, 0x02, 0xE1});
  p.emit(boardtest::Z80WritesOut({{0x27, 0x15}}, 0x80, 0x81)).emit({0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xF5, 0x2A, 0x00, 0xE1, 0x23, 0x22, 0x00, 0xE1, 0xDB, 0xC0});
  p.emit(boardtest::Z80IfA(kToneCode, {0xCD, 0x00, 0x02}));
  p.emit(boardtest::Z80IfA(kWaveCode, {0xCD, 0x00, 0x04}));
  p.emit(boardtest::Z80IfA(kTimerCode, boardtest::Z80WritesOut({{0x24, 0xE7}, {0x25, 0x00}, {0x27, 0x05}}, 0x80, 0x81)));
  p.emit(boardtest::Z80IfA(0x00, boardtest::Z80WritesOut({{0x28, 0x00}}, 0x80, 0x81)));
  p.emit({0xF1, 0xED, 0x45});
  p.at(0x0200).emit(boardtest::Z80WritesOut(ToneWrites(), 0x80, 0x81)).emit({0xC9});
  p.at(0x0400).emit(WaveRoutine());
  return p.bytes;
}

inline std::vector<boardtest::Member> Members() {
  return {{"main.bin", Program()}, {"pcm.bin", boardtest::Pattern(0x4000, 7)}};
}
const std::vector<boardtest::Rom> kRoms = {{"code", "main.bin"}, {"pcm", "pcm.bin"}};

}  // namespace system18test

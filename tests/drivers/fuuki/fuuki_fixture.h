// Fuuki sound programs for the tests and the benchmark.
//
// Fg2LatchLogger: the NMI handler logs every byte read at port 11h from
// 7100h upward and counts them at 7000h.
//   0000  DI / LD SP,8000h / JR $
//   0066  PUSH AF / PUSH HL / PUSH DE / IN A,(11h) / LD HL,7000h / LD E,(HL) /
//         INC (HL) / LD D,71h / LD (DE),A / POP DE / POP HL / POP AF / RETN
//
// Fg3MailboxProgram: polls slot 0 of the mailbox; on 23h it keys `slots`
// wavetable slots on wave 0 (octave 1, F-number 0: one wave sample per chip
// sample), then acknowledges with CDh in 7FF0h and clears 7FF1h.
//   0000  DI / LD SP,7000h
//   0004  LD A,(7FF1h) / CP 23h / JR NZ,0004h / CALL 0100h /
//         LD A,CDh / LD (7FF0h),A / XOR A / LD (7FF1h),A / JR 0004h
//   0100  OPL4 enable, the slots keyed, RET
//
// SineWaveRom: wave 0, a 16-bit sine of 100 samples looping from 1000h:
// 441 Hz at the chip's 44,100 Hz.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "classic/sound/ymf278b.h"
#include "tests/classic/sound/ymf278b/wave_rom.h"
#include "tests/drivers/board_fixture.h"

namespace fuukitest {

constexpr uint16_t kLogCount = 0x7000;
constexpr uint16_t kLog = 0x7100;
constexpr uint8_t kToneCode = 0x23;
constexpr double kWaveHz = 441.0;

inline std::vector<uint8_t> Fg2LatchLogger() {
  boardtest::Image p(0x20000);
  p.emit({0xF3, 0x31, 0x00, 0x80, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xE5, 0xD5, 0xDB, 0x11, 0x21, 0x00, 0x70, 0x5E, 0x34, 0x16, 0x71, 0x12, 0xD1, 0xE1, 0xF1,
                     0xED, 0x45});
  return p.bytes;
}

inline std::vector<std::pair<uint8_t, uint8_t>> WaveKeyWrites(int slots) {
  std::vector<std::pair<uint8_t, uint8_t>> w;
  for (int s = 0; s < slots; ++s) {
    const uint8_t r = static_cast<uint8_t>(s);
    w.insert(w.end(), {{uint8_t(0x20 + r), 0x00}, {uint8_t(0x38 + r), 0x10}, {uint8_t(0x08 + r), 0x00},
                       {uint8_t(0x50 + r), uint8_t(slots > 1 ? 0x10 : 0x00)}, {uint8_t(0x68 + r), 0x80}});
  }
  return w;
}

inline std::vector<uint8_t> Fg3MailboxProgram(int slots = 1) {
  boardtest::Image p(0x80000);
  p.emit({0xF3, 0x31, 0x00, 0x70});
  p.emit({0x3A, 0xF1, 0x7F, 0xFE, kToneCode, 0x20, 0xF9, 0xCD, 0x00, 0x01, 0x3E, 0xCD, 0x32, 0xF0, 0x7F, 0xAF, 0x32,
          0xF1, 0x7F, 0x18, 0xEB});
  p.at(0x0100)
      .emit(boardtest::Z80WritesOut({{0x05, 0x03}}, 0x42, 0x43))
      .emit(boardtest::Z80WritesOut(WaveKeyWrites(slots), 0x44, 0x45))
      .emit({0xC9});
  return p.bytes;
}

inline std::vector<uint8_t> SineWaveRom() {
  opl4test::WaveRom rom(0x2000);
  constexpr int kPeriod = 100;
  rom.Header(0, {YMF278B_FORMAT_16BIT, 0x1000, 0, uint16_t(kPeriod), 0, 0, 0});
  for (int n = 0; n < kPeriod; ++n)
    rom.Sample16(0x1000, uint32_t(n), int16_t(std::lround(20000 * std::sin(2 * 3.14159265358979 * n / kPeriod))));
  return rom.bytes;
}

}  // namespace fuukitest

// The stand-in games of the Bank Panic and Combat Hawk boards' tests.
#pragma once

#include <cstdint>
#include <vector>

#include <ostream>
#include "drivers/sega/sega_bankp_driver.h"
#include "tests/drivers/board_fixture.h"

namespace bankptest {

inline constexpr uint8_t kToneCode = 0x21;
inline constexpr uint16_t kTonePeriod = 0x80;
inline constexpr double kToneHz = BankPanicDriver::kPsgClock / (32.0 * kTonePeriod);

// Where the stand-in game leaves what it saw, in work RAM.
inline constexpr uint16_t kTickCount = 0xE100;     // word: calls of the sound routine
inline constexpr uint16_t kSeenCode = 0xE110;      // A at the request routine
inline constexpr uint16_t kSeenHigh = 0xE111;      // D at the request routine
inline constexpr uint16_t kRequestCount = 0xE112;  // calls of the request routine

// The addresses the driver's code reaches in each game.
struct Game {
  const char* subtype;
  uint16_t loop;           // the idle loop the start-up jumps to
  uint16_t sound_routine;  // called by the NMI handler
  uint16_t request_routine;
};
inline constexpr Game kBankPanic = {"bankp", 0xABC0, 0xDB6B, 0x0DD9};
inline constexpr Game kCombatHawk = {"combh", 0x01F0, 0x4C84, 0x0518};
inline void PrintTo(const Game& g, std::ostream* os) { *os << g.subtype; }

// A stand-in for the game's program:
//   0000  DI / LD SP,0F000h / JP loop
//   sound routine    LD HL,(0E100h) / INC HL / LD (0E100h),HL / RET
//   request routine  LD (0E110h),A / LD E,A / LD A,D / LD (0E111h),A
//                    LD HL,0E112h / INC (HL) / LD A,E
//                    [for 21h: the tone to port 0] / RET
inline std::vector<uint8_t> Program(const Game& g) {
  boardtest::Image p(0xE000);
  p.emit({0xF3, 0x31, 0x00, 0xF0, 0xC3, uint8_t(g.loop), uint8_t(g.loop >> 8)});
  p.at(g.sound_routine).emit({0x2A, uint8_t(kTickCount), uint8_t(kTickCount >> 8), 0x23, 0x22, uint8_t(kTickCount),
                              uint8_t(kTickCount >> 8), 0xC9});
  std::vector<uint8_t> tone;
  for (uint8_t b : boardtest::Sn76489ToneBytes(kTonePeriod)) tone.insert(tone.end(), {0x3E, b, 0xD3, 0x00});
  p.at(g.request_routine).emit({0x32, uint8_t(kSeenCode), uint8_t(kSeenCode >> 8), 0x5F, 0x7A, 0x32,
                                uint8_t(kSeenHigh), uint8_t(kSeenHigh >> 8), 0x21, uint8_t(kRequestCount),
                                uint8_t(kRequestCount >> 8), 0x34, 0x7B});
  p.emit(boardtest::Z80IfA(kToneCode, tone)).emit({0xC9});
  return p.bytes;
}

}  // namespace bankptest

// The stand-in games of the Nichibutsu single-board mahjong tests: their entry points, the marks their routines leave in RAM and the tones they key.
#pragma once

#include <cstdint>
#include <vector>

#include <utility>
#include "drivers/nichibutsu/nbmj_single_psg_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/support/crc_forge.h"

namespace nbmjtest {

inline constexpr uint8_t kToneCode = 0x10;

inline uint8_t Lo(uint16_t a) { return static_cast<uint8_t>(a); }
inline uint8_t Hi(uint16_t a) { return static_cast<uint8_t>(a >> 8); }

// Marks the game routines leave in RAM, from `marks` on: +0 0xAA once the
// initialisation ran, +1 the last code the play routine got, +2 how often it
// was called, +4/+5 the ticks counted.
struct Marks {
  uint16_t at;
  uint16_t init() const { return at; }
  uint16_t code() const { return at + 1; }
  uint16_t calls() const { return at + 2; }
  uint16_t ticks() const { return at + 4; }
};

// The game's initialisation (EI: the stubs leave interrupts to the game) and
// its tick counter, as bodies reached by a JP from the game's entry points.
inline std::vector<uint8_t> InitBody(Marks m) { return {0xFB, 0x3E, 0xAA, 0x32, Lo(m.init()), Hi(m.init()), 0xC9}; }
inline std::vector<uint8_t> TickBody(Marks m) {
  return {0x2A, Lo(m.ticks()), Hi(m.ticks()), 0x23, 0x22, Lo(m.ticks()), Hi(m.ticks()), 0xC9};
}
inline std::vector<uint8_t> Jump(uint16_t to) { return {0xC3, Lo(to), Hi(to)}; }

// Mahjong Shikaku (YM3812) ------------------------------------------

inline constexpr Marks kOplMarks{0xF700};

inline std::vector<uint8_t> OplOut(const std::vector<std::pair<uint8_t, uint8_t>>& writes) {
  return boardtest::Z80WritesOut(writes, 0x80, 0x81);
}

// A 64 KB program with the game's entry table at 0A000h (JP init / JP init /
// JP tick). The tick counts and, when the request byte at `request` holds
// the tone code, keys the YM3812 tone and clears it. CRC-32 `crc`.
inline std::vector<uint8_t> OplProgram(uint32_t crc, uint16_t request = 0xFE00) {
  boardtest::Image p(0x10000);
  p.at(0xA000).emit(Jump(0x1000)).emit(Jump(0x1000)).emit(Jump(0x1100));
  p.at(0x1000).emit(InitBody(kOplMarks));
  std::vector<uint8_t> tone = OplOut(boardtest::OplToneWrites());
  tone.insert(tone.end(), {0xAF, 0x32, Lo(request), Hi(request)});  // XOR A / LD (request),A
  std::vector<uint8_t> tick = TickBody(kOplMarks);
  tick.pop_back();
  p.at(0x1100).emit(tick).emit({0x3A, Lo(request), Hi(request)}).emit(boardtest::Z80IfA(kToneCode, tone)).emit({0xC9});
  mirl_test::ForgeCrc(p.bytes, 0x10000, crc);
  return p.bytes;
}

// The AY-3-8910 games -----------------------------------------------

inline constexpr uint16_t kPsgPeriod = 0x100;
inline constexpr double kPsgHz = NbmjSinglePSGDriver::kPsgClock / 16.0 / kPsgPeriod;

inline std::vector<uint8_t> PsgOut(const std::vector<std::pair<uint8_t, uint8_t>>& writes) {
  return boardtest::Z80WritesOut(writes, 0x83, 0x82);
}

// The play routine: records the code and counts the call; the tone code
// keys an AY tone, the stop code 0FFh silences it.
inline std::vector<uint8_t> PlayBody(Marks m) {
  std::vector<uint8_t> b = {0x32, Lo(m.code()), Hi(m.code()), 0x21, Lo(m.calls()), Hi(m.calls()), 0x34};
  const std::vector<uint8_t> tone = boardtest::Z80IfA(kToneCode, PsgOut(boardtest::AyToneWrites(kPsgPeriod)));
  const std::vector<uint8_t> quiet = boardtest::Z80IfA(0xFF, PsgOut({{8, 0}}));
  b.insert(b.end(), tone.begin(), tone.end());
  b.insert(b.end(), quiet.begin(), quiet.end());
  b.push_back(0xC9);
  return b;
}

// One game as the driver knows it: its checksum, entry points and RAM.
struct PsgGame {
  uint32_t crc;
  uint16_t init, enable, play, tick;
  bool store;
  uint16_t ram;       // the first RAM address of its map
  uint16_t entry = 0;  // where its own stub lies (0: the program starts there)
  Marks marks() const { return {static_cast<uint16_t>(ram + 0x0E00)}; }
};

// A program of 64 KB for `g`: JPs at its entry points to the bodies at
// 0800h-0A00h, and its first 48 KB forged to its checksum.
inline std::vector<uint8_t> PsgProgram(const PsgGame& g) {
  boardtest::Image p(0x10000);
  if (g.entry != 0) p.at(0).emit(Jump(g.entry));
  p.at(g.init).emit(Jump(0x0800));
  if (!g.store) p.at(g.play).emit(Jump(0x0900));
  p.at(g.tick).emit(Jump(0x0A00));
  p.at(0x0800).emit(InitBody(g.marks()));
  p.at(0x0900).emit(PlayBody(g.marks()));
  p.at(0x0A00).emit(TickBody(g.marks()));
  mirl_test::ForgeCrc(p.bytes, NbmjSinglePSGDriver::kChecksumBytes, g.crc);
  return p.bytes;
}

}  // namespace nbmjtest

// A Mad Gear title with all its chips sounding: the NMI takes the latch at
// 0xF006 and, for code 0x10, keys the FM tone on both YM2203 (0xF000 and
// 0xF002) and starts phrase 1 on the MSM6295 (0xF004), a triangle that
// lasts longer than a minute. Shared by the board's tests and benchmark.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/cps1_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"

namespace madgeartest {

inline constexpr uint8_t kAllChipsCode = 0x10;

inline std::vector<uint8_t> AllChipsProgram() {
  boardtest::Image p(0x10000);
  p.bytes = boardtest::Z80NmiProgram(0x10000, 0xEFF0, {0x3A, 0x06, 0xF0}, kAllChipsCode, {0xCD, 0x00, 0x02});
  p.at(0x0200)
      .emit(boardtest::Z80WritesStore(capcomtest::OpnToneWrites(), 0xF000, 0xF001))
      .emit(boardtest::Z80WritesStore(capcomtest::OpnToneWrites(), 0xF002, 0xF003))
      // LD A,81h / LD (F004h),A / LD A,10h / LD (F004h),A / RET: phrase 1 on voice 0
      .emit({0x3E, 0x81, 0x32, 0x04, 0xF0, 0x3E, 0x10, 0x32, 0x04, 0xF0, 0xC9});
  return p.bytes;
}

// The MSM6295's phrase ROM: the CPS-1 fixture's triangle phrase, at Mad
// Gear's 256 KB.
inline std::vector<uint8_t> PhraseRom() { return cps1test::PhraseRom(0x40000); }

// Mad Gear in miniature: the NMI reads the latch at 0xF006 and, for code
// 0x10, calls a routine at 0x0200 that keys the tone on YM2203 #1.
// The same program for a board with its latch, YM2203 #1 and stack
// elsewhere (Black Tiger's C800h, E000h and C7F0h).
inline std::vector<uint8_t> ToneProgram(uint16_t latch, uint16_t opn, uint16_t stack) {
  boardtest::Image p(0x10000);
  p.bytes = boardtest::Z80NmiProgram(0x10000, stack, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10,
                                     {0xCD, 0x00, 0x02});
  p.at(0x0200).emit(boardtest::Z80WritesStore(capcomtest::OpnToneWrites(), opn, uint16_t(opn + 1))).emit({0xC9});
  return p.bytes;
}

inline std::vector<uint8_t> MadGearProgram() {
  boardtest::Image p(0x10000);
  p.bytes = ToneProgram(0xF006, 0xF000, 0xEFF0);
  for (size_t i = 0x8000; i < 0x10000; ++i) p.bytes[i] = static_cast<uint8_t>(i >> 8);  // page numbers
  return p.bytes;
}

}  // namespace madgeartest

// 68000 game programs in miniature for the NMK boards without a sound
// processor: vectors, routines at the addresses the drivers call, and the
// chip writes they make.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"

namespace nmktest {

// MOVE.W #value,address.L
inline void MoveWord(boardtest::Image& p, uint16_t value, uint32_t address) {
  p.words({0x33FC, value}).long_be(address);
}

// Reset vectors and the level-n autovector of a 68000 program.
inline void Vectors(boardtest::Image& p, uint32_t stack, uint32_t start, int level, uint32_t handler) {
  p.at(0).long_be(stack).long_be(start);
  p.at(0x60 + 4 * static_cast<size_t>(level)).long_be(handler);
}

// Double Dealer's game: 0x030000 clears a count at 0x0F0000; 0x030056 adds
// one to it, then keys the YM2203 tone while the code byte at 0x0FC881 is
// 0x10 and keys it off otherwise (the YM2203 at 0x084000/0x084002).
inline boardtest::Image DoubleDealerGame() {
  boardtest::Image p(0x40000);
  Vectors(p, 0x0FFF00, 0x000400, 1, 0x000796);
  p.at(0x030000).words({0x4279, 0x000F, 0x0000, 0x4E75});  // CLR.W 0F0000h / RTS
  p.at(0x030056).words({0x5279, 0x000F, 0x0000});          // ADDQ.W #1,0F0000h
  p.words({0x0C39, 0x0010, 0x000F, 0xC881});               // CMPI.B #10h,0FC881h
  const size_t branch = p.pc;
  p.words({0x6600, 0x0000});  // BNE.W off (patched below)
  for (const auto& [reg, value] : capcomtest::OpnToneWrites()) {
    MoveWord(p, reg, 0x084000);
    MoveWord(p, value, 0x084002);
  }
  p.words({0x4E75});
  const size_t off = p.pc;
  MoveWord(p, 0x28, 0x084000);
  MoveWord(p, 0x00, 0x084002);
  p.words({0x4E75});
  const uint16_t disp = static_cast<uint16_t>(off - (branch + 2));
  p.bytes[branch + 2] = uint8_t(disp >> 8);
  p.bytes[branch + 3] = uint8_t(disp);
  return p;
}

// A bjtwin game: its level-1 routine (block B) calls 0x008F54, which counts
// at 0x0F0000, and 0x009072, which starts phrase 1 on MSM6295 #0 when the
// code word is 0x8001 (code kBjtwinPhraseCode) and then clears it.
inline constexpr int kBjtwinPhraseCode = 12;
inline boardtest::Image BjtwinGame() {
  boardtest::Image p(0x80000);
  // The game's start-up opens the interrupt mask and goes to the main loop.
  Vectors(p, 0x0FFF00, 0x001000, 1, 0x009680);
  p.at(0x001000).words({0x46FC, 0x2000, 0x4EF9, 0x0000, 0xC964});  // MOVE #2000h,SR / JMP 00C964h
  p.at(0x008F54).words({0x5279, 0x000F, 0x0000, 0x4E75});  // ADDQ.W #1,0F0000h / RTS
  p.at(0x009072).words({0x0C79, 0x8001, 0x000F, 0xFFF0});   // CMPI.W #8001h,0FFFF0h
  p.words({0x6600, 0x0018});                                 // BNE.W past the start
  MoveWord(p, 0x81, 0x084000);
  MoveWord(p, 0x10, 0x084000);
  p.words({0x4279, 0x000F, 0xFFF0});                         // CLR.W 0FFFF0h
  p.words({0x4E75});
  return p;
}

}  // namespace nmktest

// The Mitchell YM2413 board tests' programs, shared with the family tone table.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/mitchell/mitchell_2413_driver.h"
#include "drivers/mitchell/mitchell_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2413.h"
#include "tests/drivers/board_fixture.h"

namespace pangtest {

using boardtest::Image;
using Pang = Mitchell2413Driver;

inline constexpr uint8_t kToneCode = 0x12;
// Work RAM the game's routines leave their traces in (offsets from C000h).
inline constexpr int kStarts = 0;
inline constexpr int kTicks = 1;
inline constexpr int kLastCode = 2;
inline constexpr int kBankByte = 3;

// A Pang program in miniature (the loop goes over its first bytes, filled
// with HALTs but for a JR to 0003h at 0001h, which Mahjong Gakuen's loop
// keeps), with a marker byte at the start of every bank:
//   7800  JP tick     7803  JP start
//   tick:  LD A,(8000h) / LD (C003h),A / LD HL,C001h / INC (HL) / RET
//   start: LD (C002h),A / LD HL,C000h / INC (HL) / CP 12h / RET NZ /
//          the YM2413 tone through ports 4 (register) and 3 (data) / RET
inline std::vector<uint8_t> PangProgram() {
  Image p(Pang::kCodeSize, 0x76);
  for (int b = 0; b < Pang::kBanks; ++b) p.bytes[Pang::kBankBase + b * Pang::kBankSize] = uint8_t(0xB0 + b);
  p.at(0x0001).emit({0x18, 0x00});
  p.at(0x7800).emit({0xC3, 0x10, 0x78, 0xC3, 0x20, 0x78});
  p.at(0x7810).emit({0x3A, 0x00, 0x80, 0x32, kBankByte, 0xC0, 0x21, kTicks, 0xC0, 0x34, 0xC9});
  p.at(0x7820).emit({0x32, kLastCode, 0xC0, 0x21, kStarts, 0xC0, 0x34, 0xFE, kToneCode, 0xC0});
  p.emit(boardtest::Z80WritesOut(boardtest::OpllToneWrites(), 0x04, 0x03)).emit({0xC9});
  return p.bytes;
}

// MSM6295 phrase 5 from 0400h to 04FFh.
inline std::vector<uint8_t> PhrasePcm() {
  std::vector<uint8_t> pcm(0x1000, 0x80);
  const uint8_t entry[] = {0x00, 0x04, 0x00, 0x00, 0x04, 0xFF};
  std::copy(std::begin(entry), std::end(entry), pcm.begin() + 5 * 8);
  return pcm;
}

}  // namespace pangtest

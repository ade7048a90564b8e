// A made-up "hanakanz" program for the Dynax Z80 board (variant 0): its
// sound-request entry 0x0BC8 begins with a CALL to a routine that keeps the
// code in RAM and counts its calls, and its IM 2 interrupt routine (vector
// 0xE0, the table at 0x00E0 with I = 0) counts frames and keys a YM2413
// tone through ports 0xA0/0xA1 while the kept code is kToneCode; code 0x40,
// the board's stop code, keys it off. The other boards of the family take
// the same program at their own request entry, vector and YM2413 ports.
//
//   00E0  dw 0100h                      (the board's vector)
//   0100  PUSH AF / PUSH HL / INC (frames) / LD A,(code)
//         CP 10h: the eleven tone writes / CP 40h: key off
//         POP HL / POP AF / EI / RETI
//   0BC8  CALL 0C00h / RET              (the board's request entry)
//   0C00  LD (code),A / LD HL,calls / INC (HL) / RET
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace dynaxtest {

constexpr uint16_t kRequestEntry = 0x0BC8;
constexpr uint16_t kCodeRam = 0x6000;
constexpr uint16_t kCallsRam = 0x6001;
constexpr uint16_t kFramesRam = 0x6002;
constexpr uint8_t kToneCode = 0x10;
constexpr uint8_t kOpllAddress = 0xA0;
constexpr uint8_t kOpllData = 0xA1;
// F-number 290, block 4 at the board's 3,579,545 Hz.
constexpr double kToneHz = 290.0 * (3579545.0 / 72.0) / 32768.0;

// The program for a board whose request entry is `request`, whose
// interrupt acknowledge puts `vector` on the bus and whose YM2413 takes its
// register at port `opll_address` and its data at the next.
inline std::vector<uint8_t> BoardProgram(uint16_t request, uint8_t vector, uint8_t opll_address,
                                         size_t size = 0x10000) {
  const uint8_t opll_data = uint8_t(opll_address + 1);
  boardtest::Image p(size);
  p.at(vector).word_le(0x0100);
  p.at(0x0100).emit({0xF5, 0xE5, 0x21, uint8_t(kFramesRam), uint8_t(kFramesRam >> 8), 0x34, 0x3A,
                     uint8_t(kCodeRam), uint8_t(kCodeRam >> 8)});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesOut(boardtest::OpllToneWrites(), opll_address, opll_data)));
  p.emit(boardtest::Z80IfA(0x40, boardtest::Z80WritesOut({{0x20, 0x00}}, opll_address, opll_data)));
  p.emit({0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(request).emit({0xCD, 0x00, 0x0C, 0xC9});
  p.at(0x0C00).emit({0x32, uint8_t(kCodeRam), uint8_t(kCodeRam >> 8), 0x21, uint8_t(kCallsRam),
                     uint8_t(kCallsRam >> 8), 0x34, 0xC9});
  return p.bytes;
}

inline std::vector<uint8_t> HanakanzProgram(size_t size = 0x10000) {
  return BoardProgram(kRequestEntry, 0xE0, kOpllAddress, size);
}

}  // namespace dynaxtest

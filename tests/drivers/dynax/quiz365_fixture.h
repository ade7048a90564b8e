// A made-up quiz365 program for the Dynax 68000 board: reset to a jump into
// the idle address, the game's level-1 vector at its own entry, a sequencer
// that counts frames in RAM word 0 and a request routine that keeps D0 in
// RAM word 0x10; for code kToneCode (D0 = 01xxh) it keys the YM2413 tone
// through the chip's window at 300301h (register) and 300303h (data).
//
//   000000  dc.l 00FFFF00h, 00000400h     the stack and the reset entry
//   000064  dc.l 00000436h                level 1
//   000400  JMP idle
//   016E62  MOVE.W D0,$FF0010 / JMP 017000h
//   016E84  ADDQ.W #1,$FF0000 / RTS       the sequencer
//   017000  CMPI.W #$0110,D0 / BNE.W done / the tone writes / done: RTS
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace quiz365test {

constexpr uint8_t kToneCode = 0x10;
constexpr uint32_t kOpllRegister = 0x300301;
constexpr uint32_t kOpllData = 0x300303;
constexpr uint32_t kToneRoutine = 0x17000;

inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x20000);
  p.at(0).words({0x00FF, 0xFF00, 0x0000, 0x0400});
  p.at(0x64).words({0x0000, 0x0436});
  p.at(0x400).words({0x4EF9, 0x0001, 0x6560});                          // JMP idle
  p.at(0x16E84).words({0x5279, 0x00FF, 0x0000, 0x4E75});                // ADDQ.W #1,$FF0000 / RTS
  p.at(0x16E62).words({0x33C0, 0x00FF, 0x0010}).words({0x4EF9}).long_be(kToneRoutine);  // MOVE.W D0,... / JMP
  // MOVE.B #byte,address for the register and the value: 16 bytes a write.
  const auto& writes = boardtest::OpllToneWrites();
  const uint16_t skip = uint16_t(2 + writes.size() * 16);
  p.at(kToneRoutine).words({0x0C40, uint16_t(0x0100 | kToneCode), 0x6600, skip});
  for (const auto& [reg, value] : writes) {
    p.words({0x13FC, reg}).long_be(kOpllRegister);
    p.words({0x13FC, value}).long_be(kOpllData);
  }
  p.words({0x4E75});
  return p.bytes;
}

// The even (high) and odd (low) bytes of a program, from byte `first` on, as
// the board's ROM pair holds them.
inline std::vector<uint8_t> Half(const std::vector<uint8_t>& program, size_t first) {
  std::vector<uint8_t> out;
  for (size_t i = first; i < program.size(); i += 2) out.push_back(program[i]);
  return out;
}

}  // namespace quiz365test

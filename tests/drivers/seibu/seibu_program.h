// The Seibu sound program in miniature, shared by the board tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace seibutest {

using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

inline constexpr uint8_t kToneCode = 0x10;

// Interrupt mode 0: the program idles with interrupts on; RST 10h (the FM
// chip) writes `fm_ack`; RST 18h (the command) reads both latches, writes
// `command_ack` and for code 0x10 makes the writes `tone` to the FM chip at
// 0x4008/0x4009 (and then the code `more`), for code 0 the writes `off`.
inline std::vector<uint8_t> CommandProgram(const Writes& tone, const Writes& off, uint16_t command_ack,
                                           uint16_t fm_ack, const std::vector<uint8_t>& more = {}) {
  boardtest::Image p(0x8000);
  // DI / LD SP,27F0h / IM 0 / EI / JR $
  p.emit({0xF3, 0x31, 0xF0, 0x27, 0xED, 0x46, 0xFB, 0x18, 0xFE});
  // 0010: PUSH AF / LD (fm_ack),A / POP AF / EI / RETI
  p.at(0x0010).emit({0xF5, 0x32, uint8_t(fm_ack), uint8_t(fm_ack >> 8), 0xF1, 0xFB, 0xED, 0x4D});
  // 0018: JP 0100h
  p.at(0x0018).emit({0xC3, 0x00, 0x01});
  // 0100: PUSH AF / PUSH BC / LD A,(4011h) / LD A,(4010h) / LD B,A /
  // LD (command_ack),A
  p.at(0x0100).emit({0xF5, 0xC5, 0x3A, 0x11, 0x40, 0x3A, 0x10, 0x40, 0x47, 0x32, uint8_t(command_ack),
                     uint8_t(command_ack >> 8)});
  p.emit(boardtest::Z80IfA(kToneCode, {0xCD, 0x00, 0x02}));  // CALL 0200h
  p.emit({0x78});                                             // LD A,B
  p.emit(boardtest::Z80IfA(0x00, {0xCD, 0x00, 0x04}));        // CALL 0400h
  // POP BC / POP AF / EI / RETI
  p.emit({0xC1, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0200).emit(boardtest::Z80WritesStore(tone, 0x4008, 0x4009)).emit(more).emit({0xC9});
  p.at(0x0400).emit(boardtest::Z80WritesStore(off, 0x4008, 0x4009)).emit({0xC9});
  return p.bytes;
}

// DI / JR $: the program leaves the board alone.
inline std::vector<uint8_t> Idle() {
  boardtest::Image p(0x8000);
  p.emit({0xF3, 0x18, 0xFE});
  return p.bytes;
}

// The two command latches the program reads at 0x4010 and 0x4011, through
// the board's handler.
template <class Driver>
std::pair<int, int> Latches() {
  return {int(Driver::HandlerRead(0x4010)), int(Driver::HandlerRead(0x4011))};
}

}  // namespace seibutest

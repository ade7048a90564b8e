// A synthetic Battle Bakraid sound program (Z80), shared by the board's
// tests and its benchmark:
//   0000  DI / LD SP,0FFF0h / IM 1 / JP 1037h
//   0038  timer: PUSH AF / LD A,(0C010h) / INC A / LD (0C010h),A / POP AF /
//         EI / RETI
//   0066  NMI: PUSH AF / IN A,(48h) / LD (0C020h),A / IN A,(4Ah) /
//         LD (0C021h),A / OUT (46h),A (acknowledge); code 10h keys the
//         square of the sample ROM on voice 0 through ports 80h/81h /
//         POP AF / RETN
//   1037  EI / LD HL,0C030h
//   103B  idle: LD A,(HL) (the read at PC 103Ch) / OR A / JR Z,idle / JR idle
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace bbakraidtest {

inline constexpr uint16_t kTimerCount = 0xC010;
inline constexpr uint16_t kSeenStatus = 0xC020;
inline constexpr uint16_t kSeenCode = 0xC021;
inline constexpr int kToneCode = 0x11;  // the program's sound 10h

inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x20000);
  p.emit({0xF3, 0x31, 0xF0, 0xFF, 0xED, 0x56, 0xC3, 0x37, 0x10});
  p.at(0x0038).emit({0xF5, 0x3A, 0x10, 0xC0, 0x3C, 0x32, 0x10, 0xC0, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xF5, 0xDB, 0x48, 0x32, 0x20, 0xC0, 0xDB, 0x4A, 0x32, 0x21, 0xC0, 0xD3, 0x46});
  p.emit(boardtest::Z80IfA(0x10, boardtest::Z80WritesOut(boardtest::Ymz280bToneWrites(), 0x80, 0x81)));
  p.emit({0xF1, 0xED, 0x45});
  p.at(0x1037).emit({0xFB, 0x21, 0x30, 0xC0, 0x7E, 0xB7, 0x28, 0xFC, 0x18, 0xFA});
  return p.bytes;
}

}  // namespace bbakraidtest

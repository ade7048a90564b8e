// Tecmo fixture programs shared by the tests and the benchmarks: NMI
// handlers that take the code from the board's latch and key a tone for
// code 10h (and on Tecmo System a YMZ280B square for 20h).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"

namespace tecmotest {

constexpr uint8_t kToneCode = 0x10;
constexpr uint8_t kYmzCode = 0x20;
// The OPL sine of the fixtures at the boards' 4 MHz (OPL2: clock / 72).
constexpr double kOplToneHz = 512.0 * 4000000.0 / 72.0 / 65536.0;

// Gemini Wing: it idles; its NMI handler takes the code from RAM C000h and
// for 10h keys the OPL sine through A000h/A001h.
inline std::vector<uint8_t> GeminiProgram() {
  return boardtest::Z80NmiProgram(0x8000, 0x8800, {0x3A, 0x00, 0xC0}, kToneCode,
                                  boardtest::Z80WritesStore(toaplantest::OplToneWrites(), 0xA000, 0xA001));
}

// Tecmo System: the NMI handler reads port 40h and keys a YMF262 sine for
// 10h (ports 00h/01h) and the YMZ280B square for 20h (ports 60h/61h).
inline std::vector<uint8_t> TecmoSysProgram() {
  boardtest::Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0xF7, 0x18, 0xFE});
  p.at(0x0066).emit({0xDB, 0x40});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesOut(toaplantest::OplToneWrites(), 0x00, 0x01)));
  p.emit({0xDB, 0x40});
  p.emit(boardtest::Z80IfA(kYmzCode, boardtest::Z80WritesOut(boardtest::Ymz280bToneWrites(), 0x60, 0x61)));
  p.emit({0xED, 0x45});
  return p.bytes;
}

}  // namespace tecmotest

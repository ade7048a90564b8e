// Toaplan fixture programs. Fire Shark's polls the pending flag at port 63h,
// takes the code from port A0h, acknowledges at port B0h, and keys a YM3812
// sine for code 10h (off for 254); the TP board's V25 program keys a YM2151
// tone from its command entry.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/toaplan/toaplan_tp_driver.h"
#include "tests/drivers/board_fixture.h"

namespace toaplantest {

using boardtest::OplToneWrites;
constexpr double kToneHz = 512.0 * 3500000.0 / 72.0 / 65536.0;
constexpr uint8_t kToneCode = 0x10, kStopCode = 254;

// Fire Shark's sound program: DI / LD SP,FFF0h; then it polls port 63h,
// takes the code from port A0h, acknowledges at port B0h, and keys the
// tone for 10h or keys it off for 254.
inline std::vector<uint8_t> FireSharkProgram() {
  boardtest::Image p(0x4000);
  p.emit({0xF3, 0x31, 0xF0, 0xFF});
  const size_t loop = p.pc;
  p.emit({0xDB, 0x63, 0xB7, 0x28, 0xFB});  // IN A,(63h) / OR A / JR Z,loop
  p.emit({0xDB, 0xA0, 0xD3, 0xB0});        // IN A,(A0h) / OUT (B0h),A
  p.emit({0x47}).emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesOut(OplToneWrites(), 0x80, 0x81)));
  p.emit({0x78}).emit(boardtest::Z80IfA(kStopCode, boardtest::Z80WritesOut({{0xB0, 0x12}}, 0x80, 0x81)));
  const int back = static_cast<int>(loop) - static_cast<int>(p.pc + 2);
  p.emit({0x18, static_cast<uint8_t>(back)});  // JR loop
  return p.bytes;
}

// The generic board's program: DI / LD SP,0FFF0h; it waits for 0xAA at
// 8001h and marks RAM 9000h with 1 when it sees it; then it polls 8000h,
// clears it, keys the tone for 10h or keys it off for 254.
inline std::vector<uint8_t> GenericProgram() {
  boardtest::Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0xFF});
  p.emit({0x3A, 0x01, 0x80, 0xFE, 0xAA, 0x20, 0xF9});  // wait: LD A,(8001h) / CP 0AAh / JR NZ,wait
  p.emit({0x3E, 0x01, 0x32, 0x00, 0x90});              // LD A,1 / LD (9000h),A
  const size_t loop = p.pc;
  p.emit({0x3A, 0x00, 0x80, 0xB7, 0x28, 0xFA});        // loop: LD A,(8000h) / OR A / JR Z,loop
  p.emit({0x47, 0xAF, 0x32, 0x00, 0x80, 0x78});        // LD B,A / XOR A / LD (8000h),A / LD A,B
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesOut(OplToneWrites(), 0x00, 0x01)));
  p.emit({0x78}).emit(boardtest::Z80IfA(kStopCode, boardtest::Z80WritesOut({{0xB0, 0x12}}, 0x00, 0x01)));
  p.emit({0x18, static_cast<uint8_t>(static_cast<int>(loop) - static_cast<int>(p.pc + 2))});
  return p.bytes;
}

// The TP boards: V25 code in the 68000 ROM.
// The board keeps its 68000 ROM with the bytes of every word swapped.
inline std::vector<uint8_t> Swapped(std::vector<uint8_t> bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

// V25 code.
inline void MovDs(boardtest::Image& p, uint16_t segment) { p.emit({0xB8, uint8_t(segment), uint8_t(segment >> 8), 0x8E, 0xD8}); }
inline void StoreByte(boardtest::Image& p, uint16_t disp, uint8_t value) {
  p.emit({0xC6, 0x06, uint8_t(disp), uint8_t(disp >> 8), value});
}
inline void Idle(boardtest::Image& p) { p.emit({0xEB, 0xFE}); }

// Board 0's shared-RAM program as its ROM holds it (0x7A000 is shared offset
// 0, 0x7FE00 offset 0x7E00).
//   7FF0 (reset)  DS = 1234h / JMP $
//   0051 (command entry)  DS = 0 / the YM2151 tone through 0000h/0001h / JMP $
inline std::vector<uint8_t> Board0Program() {
  boardtest::Image p(ToaplanTPDriver::kCodeSize);
  p.at(0x7FFF0);
  MovDs(p, 0x1234);
  Idle(p);
  p.at(0x7A051);
  MovDs(p, 0);
  for (const auto& [reg, value] : boardtest::OpmToneWrites()) {
    StoreByte(p, 0, reg);
    StoreByte(p, 1, value);
  }
  Idle(p);
  return Swapped(p.bytes);
}

}  // namespace toaplantest

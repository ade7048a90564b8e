// Fire Shark's fixture program: it polls the pending flag at port 63h,
// takes the code from port A0h, acknowledges at port B0h, and keys a YM3812
// sine for code 10h (off for 254).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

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

}  // namespace toaplantest

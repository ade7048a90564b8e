// The Kaneko Z80 board tests' sound programs, shared with the family tone table.
#pragma once

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/kaneko/airbuster_driver.h"
#include "drivers/kaneko/kaneko_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"

namespace airbustertest {

using boardtest::Image;

inline constexpr uint8_t kToneCode = 0x10;
inline constexpr uint16_t kToneRoutine = 0x0100;

// The sound program: DI / LD SP,0FFF0h / JR $; the NMI handler reads the
// board's code port and, for the tone code, calls the YM2203 tone (ports
// 2/3) at 0100h; RETN.
inline std::vector<uint8_t> NmiToneProgram(uint8_t code_port) {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0xFF, 0x18, 0xFE});
  p.at(0x0066).emit({0xDB, code_port});
  p.emit(boardtest::Z80IfA(kToneCode, {0xCD, uint8_t(kToneRoutine), uint8_t(kToneRoutine >> 8)}));
  p.emit({0xED, 0x45});
  p.at(kToneRoutine).emit(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x02, 0x03)).emit({0xC9});
  return p.bytes;
}

}  // namespace airbustertest

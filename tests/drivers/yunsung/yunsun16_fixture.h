// The Yun Sung 16-bit board tests' program, shared with the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"

namespace yunsungtest {

inline constexpr uint8_t kToneCode = 0x10;

// The NMI handler takes port 18h and keys the OPL sine through ports
// 10h/11h for 10h. The stack sits in either game's RAM.
inline std::vector<uint8_t> ToneProgram() {
  return boardtest::Z80NmiProgram(0xE000, 0xE700, {0xDB, 0x18}, kToneCode,
                                  boardtest::Z80WritesOut(toaplantest::OplToneWrites(), 0x10, 0x11));
}

}  // namespace yunsungtest

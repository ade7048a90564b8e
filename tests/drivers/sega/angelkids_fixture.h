// The Angel Kids sound program of the board's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/sega/sega_angelkids_driver.h"
#include "tests/drivers/board_fixture.h"

namespace angelkidstest {

inline constexpr uint8_t kToneCode = 0x05;

// Polls port 80h and keys the YM2203 #1 tone for code 5:
//   DI / LD SP,87F0h / loop: IN A,(80h) / CP 5 / JR NZ,loop / tone / JR $
inline std::vector<uint8_t> PollingProgram() {
  boardtest::Image p(AngelKidsDriver::kProgramSize);
  p.emit({0xF3, 0x31, 0xF0, 0x87});
  const size_t loop = p.pc;
  p.emit({0xDB, 0x80, 0xFE, kToneCode, 0x20, uint8_t(int(loop) - int(p.pc + 6))});
  p.emit(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01));
  p.emit({0x18, 0xFE});
  return p.bytes;
}

}  // namespace angelkidstest

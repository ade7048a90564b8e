// The System C-2 game of the board's tests and what its routines log in work RAM.
#pragma once

#include <cstdint>
#include <vector>

#include <string>
#include <utility>
#include "drivers/sega/sega_c2_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/ym3438_tone.h"

namespace c2test {

inline constexpr int kToneCode = 0x10;
inline constexpr uint32_t kProc = 0x1000, kIrq = 0x2000, kInit = 0x3000;
// Work RAM the fixture's routines log into (RAM offsets from 0xE00000).
inline constexpr uint32_t kLogD0 = 0x1F0100;  // D0-D3 as four longs
inline constexpr uint32_t kProcCount = 0x1F0110, kIrqCount = 0x1F0120, kInitCount = 0x1F0130;
inline constexpr uint32_t kCodeByte = 0xFF5001;

inline double ToneHz() { return boardtest::OpnToneHz(SegaC2Driver::kOpnClock) / 2.0; }

inline boardtest::Image& YmWrite(boardtest::Image& p, uint8_t reg, uint8_t value) {
  p.words({0x13FC, reg}).long_be(0x840100);  // MOVE.B #reg,(840100h).L
  return p.words({0x13FC, value}).long_be(0x840102);
}

// The game of the fixture:
//   1000  code routine: D0-D3 to the log, count + 1; code 10h keys the tone,
//         any other code keys it off
//   2000  frame interrupt: count + 1
//   3000  initialisation: count + 1
inline boardtest::Image Program() {
  boardtest::Image p(0x4000);
  p.at(kProc);
  for (uint16_t r = 0; r < 4; ++r) p.words({uint16_t(0x23C0 | r)}).long_be(0xE00000 + kLogD0 + 4 * r);
  p.words({0x5279}).long_be(0xE00000 + kProcCount);
  p.words({0x0C00, kToneCode, 0x6700, 0x0014});  // CMPI.B #10h,D0 / BEQ.W tone
  YmWrite(p, 0x28, 0x00);
  p.words({0x4E75});
  for (const auto& [reg, value] : segatest::Ym3438ToneWrites()) YmWrite(p, reg, value);
  p.words({0x4E75});
  p.at(kIrq).words({0x5279}).long_be(0xE00000 + kIrqCount).words({0x4E75});
  p.at(kInit).words({0x5279}).long_be(0xE00000 + kInitCount).words({0x4E75});
  return p;
}

inline std::vector<std::pair<std::string, int>> GameOptions() {
  return {{"proc_addr", kProc}, {"irq_addr", kIrq}, {"init_addr", kInit}};
}

}  // namespace c2test

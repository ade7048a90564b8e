// A made-up System 16B title: a Z80 program that starts the uPD7759 on code
// 1 and feeds it one byte of the sample window on every data request (NMI),
// and a slave-mode stream encoded here from a sine.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/chips/upd7759.h"
#include "tests/drivers/board_fixture.h"

namespace s16btest {

using boardtest::Image;

inline constexpr uint8_t kStartCode = 0x01;
inline constexpr uint16_t kPointer = 0xF800;   // next window byte
inline constexpr uint16_t kRequests = 0xF802;  // NMIs taken
inline constexpr uint16_t kCodeSeen = 0xF804;  // last code read at port C0h

// Z80:
//   0000  DI / LD SP,0000h / IM 1 / EI / JR $
//   0038  IRQ: PUSH AF / IN A,(C0h) / LD (F804h),A / CP 01h / JR NZ,done
//         LD HL,8000h / LD (F800h),HL / port 40h = 40h, then C0h (START edge)
//         done: POP AF / EI / RETI
//   0066  NMI: PUSH AF / PUSH HL / LD HL,(F800h) / LD A,(HL) / OUT (80h),A
//         INC HL / LD (F800h),HL / LD HL,(F802h) / INC HL / LD (F802h),HL
//         POP HL / POP AF / RETN
inline std::vector<uint8_t> Z80Program() {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0x00, 0x00, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0xDB, 0xC0, 0x32, 0x04, 0xF8, 0xFE, kStartCode, 0x20, 0x0E});
  p.emit({0x21, 0x00, 0x80, 0x22, 0x00, 0xF8, 0x3E, 0x40, 0xD3, 0x40, 0x3E, 0xC0, 0xD3, 0x40});
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xF5, 0xE5, 0x2A, 0x00, 0xF8, 0x7E, 0xD3, 0x80, 0x23, 0x22, 0x00, 0xF8});
  p.emit({0x2A, 0x02, 0xF8, 0x23, 0x22, 0x02, 0xF8, 0xE1, 0xF1, 0xED, 0x45});
  return p.bytes;
}

inline constexpr double kClock = 640000.0;
// Each nibble lasts divider x 4 cycles of the 640 kHz clock; each block
// header before its 256 nibbles takes 36 cycles more.
inline constexpr int kHeaderCycles = 36;

// The slave-mode stream: the last-sample byte, four bytes the chip skips,
// then blocks of 256 nibbles (header 40h | divider - 1) that follow a sine
// of `hz` as closely as the chip's steps allow, and the end header 00h. The
// sine follows the chip's own time, headers included, so that the stream
// plays at `hz`.
inline std::vector<uint8_t> SineStream(double hz, int blocks, int divider = 10) {
  std::vector<uint8_t> s = {0x10, 0x00, 0x00, 0x00, 0x00};
  int sample = 0, index = 0;
  double cycles = 0;
  for (int b = 0; b < blocks; ++b) {
    s.push_back(static_cast<uint8_t>(0x40 | (divider - 1)));
    cycles += kHeaderCycles;
    for (int i = 0; i < 128; ++i) {
      uint8_t byte = 0;
      for (int half = 0; half < 2; ++half, cycles += 4.0 * divider) {
        const double target = 100.0 * std::sin(2.0 * M_PI * hz * cycles / kClock);
        int best = 0;
        for (int k = 1; k < 16; ++k)
          if (std::abs(sample + upd7759::kStepDelta[index][k] - target) <
              std::abs(sample + upd7759::kStepDelta[index][best] - target))
            best = k;
        sample += upd7759::kStepDelta[index][best];
        index = std::clamp(index + upd7759::kIndexChange[best], 0, 15);
        byte = static_cast<uint8_t>(half == 0 ? best << 4 : byte | best);
      }
      s.push_back(byte);
    }
  }
  s.push_back(0x00);
  return s;
}

}  // namespace s16btest

// The Star Force board's program and waveform, shared by its tests and the
// family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace tehkantest {

using boardtest::Image;

// A square over the whole waveform: 16 bytes high, 16 low.
inline std::vector<uint8_t> SquareWave() {
  std::vector<uint8_t> w(32, 0);
  for (int i = 0; i < 16; ++i) w[i] = 0xF0;
  return w;
}

// Tone volume 15, time constant `tc` through port 0x0A, tone output on;
// then `more`, and the program idles.
inline std::vector<uint8_t> TonerProgram(uint8_t tc, const std::vector<uint8_t>& more = {}) {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x44, 0x3E, 0x0F, 0x32, 0x00, 0xD0, 0x3E, 0x17, 0xD3, 0x0A, 0x3E, tc, 0xD3, 0x0A,
          0x3E, 0x01, 0x32, 0x00, 0xE0});
  p.emit(more).emit({0x18, 0xFE});
  return p.bytes;
}

}  // namespace tehkantest

// Markham's sound program in miniature, shared by the Sunsoft board tests
// and the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace markhamtest {

inline constexpr uint16_t kTonePeriod = 200;
inline constexpr int kToneCode = 5;

// Polls the flag of code 5 (81E5h), then sets tone 0 of the first SN76489
// (C000h) to kTonePeriod: clock / (32 x 200).
inline std::vector<uint8_t> Program() {
  boardtest::Image p(0x6000);
  p.emit({0xF3, 0x31, 0x00, 0x87});
  p.emit({0x3A, 0xE5, 0x81, 0xB7, 0x28, 0xFA});  // poll: LD A,(81E5h) / OR A / JR Z,poll
  p.emit(boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kTonePeriod), 0xC000)).emit({0x18, 0xFE});
  return p.bytes;
}

}  // namespace markhamtest

// The Mr. Jong board test's game program, shared with the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "core/timer.h"
#include "drivers/kiwako/kiwako_family.h"
#include "drivers/kiwako/mrjong_driver.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"

namespace mrjongtest {

using boardtest::Image;

inline constexpr uint16_t kTonePeriod = 100;
inline constexpr double kToneHz = 2578000.0 / (32.0 * kTonePeriod);

// Work RAM the game's routines leave their traces in.
inline constexpr uint16_t kLastCode = 0x8000;
inline constexpr uint16_t kRequests = 0x8001;
inline constexpr uint16_t kStops = 0x8002;
inline constexpr uint16_t kTicks = 0x8003;

// LD HL,counter / INC (HL)
inline std::vector<uint8_t> Count(uint16_t counter) {
  return {0x21, uint8_t(counter), uint8_t(counter >> 8), 0x34};
}

// LD A,byte / OUT (port),A for each byte.
inline std::vector<uint8_t> BytesOut(const std::vector<uint8_t>& bytes, uint8_t port) {
  std::vector<uint8_t> out;
  for (uint8_t b : bytes) out.insert(out.end(), {0x3E, b, 0xD3, port});
  return out;
}

// A game program in miniature: its start is what the board writes over
// (filled with HALTs, so a loop that did not land would stop there), and
// the three routines the loop and the interrupt entry call:
//   4B0F  request: LD (8000h),A / count / the tone on SN76489 #1 / RET
//   3BD2  stop:    count / tone 0 silenced / RET
//   3C27  tick:    count / RET
inline std::vector<uint8_t> GameProgram() {
  Image p(0x8000, 0x76);
  p.at(MrJongDriver::kRequestRoutine).emit({0x32, uint8_t(kLastCode), uint8_t(kLastCode >> 8)});
  p.emit(Count(kRequests)).emit(BytesOut(boardtest::Sn76489ToneBytes(kTonePeriod), 1)).emit({0xC9});
  p.at(MrJongDriver::kStopRoutine).emit(Count(kStops)).emit(BytesOut({0x9F}, 1)).emit({0xC9});
  p.at(MrJongDriver::kTickRoutine).emit(Count(kTicks)).emit({0xC9});
  return p.bytes;
}

}  // namespace mrjongtest

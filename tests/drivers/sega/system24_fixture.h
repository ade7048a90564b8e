// The System 24 fixture disk of the board's tests: the game's routines and where they log in work RAM.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/sega/sega_system24_driver.h"
#include "tests/drivers/board_fixture.h"

namespace system24test {

// The game's routines of the fixture disk, each logging into work RAM:
//   1000  song:   D0 to 200100h, count at 200104h + 1
//   1100  effect: D0 to 200110h, count at 200114h + 1
//   1200  stop:   count at 200120h + 1
//   1300  interrupt: count at 200130h + 1, YM2151 14h = 15h (flag A reset)
inline constexpr uint32_t kSong = 0x1000, kEffect = 0x1100, kStopRoutine = 0x1200, kIrq = 0x1300;
inline constexpr uint32_t kSongD0 = 0x100, kSongCount = 0x104, kEffectD0 = 0x110, kEffectCount = 0x114;
inline constexpr uint32_t kStopCount = 0x120, kIrqCount = 0x130;

inline std::vector<uint8_t> Disk(size_t size = 0x2000) {
  boardtest::Image p(size);
  p.at(kSong).words({0x23C0}).long_be(0x200000 + kSongD0).words({0x5279}).long_be(0x200000 + kSongCount);
  p.words({0x4E75});
  p.at(kEffect).words({0x23C0}).long_be(0x200000 + kEffectD0).words({0x5279}).long_be(0x200000 + kEffectCount);
  p.words({0x4E75});
  p.at(kStopRoutine).words({0x5279}).long_be(0x200000 + kStopCount).words({0x4E75});
  p.at(kIrq).words({0x5279}).long_be(0x200000 + kIrqCount);
  p.words({0x13FC, 0x0014}).long_be(0x800101).words({0x13FC, 0x0015}).long_be(0x800103).words({0x4E75});
  return p.bytes;
}

// A disk whose song routine keys the YM2151 tone through 800101h/800103h.
inline std::vector<uint8_t> ToneDisk() {
  boardtest::Image p(0x2000);
  p.at(kSong);
  for (const auto& [reg, value] : boardtest::OpmToneWrites())
    p.words({0x13FC, reg}).long_be(0x800101).words({0x13FC, value}).long_be(0x800103);
  p.words({0x4E75});
  p.at(kEffect).words({0x4E75});
  p.at(kStopRoutine).words({0x4E75});
  p.at(kIrq).words({0x13FC, 0x0014}).long_be(0x800101).words({0x13FC, 0x0015}).long_be(0x800103).words({0x4E75});
  return p.bytes;
}

}  // namespace system24test

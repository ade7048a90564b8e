// The Double Wings board test's sound programs, shared with the family tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/mitchell/dblwings_driver.h"
#include "drivers/mitchell/mitchell_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"

namespace dblwingstest {

using boardtest::Image;
using Wings = DblWingsDriver;

inline constexpr uint8_t kToneCode = 0x21;

// The sound program in miniature: it idles with interrupts on; its IM 1
// handler takes the latch and keys the YM2151 tone for the tone code.
//   0000  DI / LD SP,87F0h / IM 1 / EI / JR $
//   0038  PUSH AF / LD A,(0C000h) / [CP 21h / JR NZ / the tone] / POP AF / EI / RETI
inline std::vector<uint8_t> LatchProgram() {
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x38).emit({0xF5, 0x3A, 0x00, 0xC0});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xA000, 0xA001)));
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

}  // namespace dblwingstest

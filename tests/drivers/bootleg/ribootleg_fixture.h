// The Jumping board test's sound program, shared with the family tone table.
#pragma once

#include <vector>

#include "drivers/bootleg/bootleg_family.h"
#include "drivers/bootleg/ribootleg_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"

namespace ribootlegtest {

using boardtest::Image;

inline constexpr uint8_t kToneCode = 0x10;

// Jumping's sound program in miniature: the interrupt handler copies the
// latch (0xB800) to 0x8100; the main loop waits for code 0x10 in the latch,
// then keys an FM tone on YM2203 #1 (0xB000/0xB001) once.
inline std::vector<uint8_t> JumpingProgram() {
  Image p(0x8000);
  // DI / LD SP,8FF0h / IM 1 / EI
  p.emit({0xF3, 0x31, 0xF0, 0x8F, 0xED, 0x56, 0xFB});
  // 0007 poll: LD A,(B800h) / CP 10h / JR NZ,poll / CALL 0100h
  p.emit({0x3A, 0x00, 0xB8, 0xFE, kToneCode, 0x20, 0xF9, 0xCD, 0x00, 0x01});
  // 0011 wait: LD A,(B800h) / CP 10h / JR Z,wait / JR poll
  p.emit({0x3A, 0x00, 0xB8, 0xFE, kToneCode, 0x28, 0xF9, 0x18, 0xED});
  // 0038: PUSH AF / LD A,(B800h) / LD (8100h),A / POP AF / EI / RETI
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0xB8, 0x32, 0x00, 0x81, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0100).emit(boardtest::Z80WritesStore(capcomtest::OpnToneWrites(), 0xB000, 0xB001)).emit({0xC9});
  return p.bytes;
}

}  // namespace ribootlegtest

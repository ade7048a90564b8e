// The Dooyong board tests' sound programs, shared with the family tone table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/dooyong/dooyong_driver.h"
#include "drivers/dooyong/dooyong_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"
#include "tests/sound/chips/signal.h"

namespace dooyongtest {

using boardtest::Image;

inline constexpr uint8_t kToneCode = 0x10;

// A board's sound program in miniature: it polls the latch at `latch` and
// for code 0x10 makes the chip writes `writes` through `chip`/`chip` + 1
// once (the FM tone on YM2203 #1 by default), then waits for another code.
inline std::vector<uint8_t> PollingProgram(uint16_t latch, uint16_t chip, uint16_t stack,
                                    const std::vector<std::pair<uint8_t, uint8_t>>& writes =
                                        capcomtest::OpnToneWrites()) {
  Image p(0x8000);
  const uint8_t lo = uint8_t(latch), hi = uint8_t(latch >> 8);
  // DI / LD SP,stack
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8)});
  // 0004 poll: LD A,(latch) / CP 10h / JR NZ,poll / CALL 0100h
  p.emit({0x3A, lo, hi, 0xFE, kToneCode, 0x20, 0xF9, 0xCD, 0x00, 0x01});
  // 000E wait: LD A,(latch) / CP 10h / JR Z,wait / JR poll
  p.emit({0x3A, lo, hi, 0xFE, kToneCode, 0x28, 0xF9, 0x18, 0xED});
  p.at(0x0100).emit(boardtest::Z80WritesStore(writes, chip, uint16_t(chip + 1))).emit({0xC9});
  return p.bytes;
}

// DI, then NOPs to a jump back: every slice ends on a 4-cycle boundary, so
// the cycles an Update asks for show in the cycles run.
inline std::vector<uint8_t> NopSlide() {
  Image p(0x8000);
  p.emit({0xF3});
  p.at(0x7FFD).emit({0xC3, 0x01, 0x00});
  return p.bytes;
}

}  // namespace dooyongtest

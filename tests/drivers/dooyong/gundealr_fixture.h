// The Gun Dealer board test's sound program, shared with the family tone table.
#pragma once

#include <string>
#include <vector>

#include "drivers/dooyong/dooyong_family.h"
#include "drivers/dooyong/gundealr_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"

namespace gundealrtest {

using boardtest::Image;

inline constexpr uint8_t kToneCode = 0x10;

// The game's pieces the stub calls, in miniature. Gun Dealer: initialisation
// at 0x00BB (RET) and the sound routine at 0x3C50, which counts its calls at
// 0xE000 and, for request 0x10 at 0xEDD6, keys the FM tone once (0x4000)
// and clears the request. Yam Yam: initialisation at 0x6000 and the routine
// at 0x01B3, counting at 0xE000.
inline std::vector<uint8_t> GunDealerProgram() {
  Image p(0x8000);
  p.at(0x00BB).emit({0xC9});
  // 3C50: LD HL,E000h / INC (HL) / LD A,(EDD6h) / CP 10h / RET NZ / CALL 4000h
  //       / XOR A / LD (EDD6h),A / RET
  p.at(0x3C50).emit({0x21, 0x00, 0xE0, 0x34, 0x3A, 0xD6, 0xED, 0xFE, kToneCode, 0xC0, 0xCD, 0x00, 0x40, 0xAF,
                     0x32, 0xD6, 0xED, 0xC9});
  p.at(0x4000).emit(boardtest::Z80WritesOut(capcomtest::OpnToneWrites(), 0x00, 0x01)).emit({0xC9});
  return p.bytes;
}
inline std::vector<uint8_t> YamYamProgram() {
  Image p(0x8000);
  p.at(0x6000).emit({0xC9});
  p.at(0x01B3).emit({0x21, 0x00, 0xE0, 0x34, 0xC9});
  return p.bytes;
}

}  // namespace gundealrtest

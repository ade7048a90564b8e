// A Gun Bird sound program: the NMI handler reads the code at port 08h,
// keeps it at 8000h and counts itself at 8001h; 23h keys a YM2610 FM tone
// (through ports 04h/05h), 01h keys it off.
//
//   0000  DI / LD SP,8200h / JR $
//   0066  PUSH AF / PUSH HL / IN A,(08h) / LD (8000h),A / LD HL,8001h /
//         INC (HL) / CP 23h / CALL Z,0100h / CP 01h / CALL Z,0400h /
//         POP HL / POP AF / RETN
//   0100  PUSH AF / the tone / POP AF / RET
//   0400  PUSH AF / key off / POP AF / RET
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"

namespace psikyotest {

constexpr uint8_t kToneCode = 0x23;
constexpr uint16_t kCodeByte = 0x8000;
constexpr uint16_t kNmiCount = 0x8001;

inline std::vector<uint8_t> GunbirdProgram() {
  boardtest::Image p(0x20000);
  p.emit({0xF3, 0x31, 0x00, 0x82, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xE5, 0xDB, 0x08, 0x32, 0x00, 0x80, 0x21, 0x01, 0x80, 0x34, 0xFE, kToneCode, 0xCC, 0x00,
                     0x01, 0xFE, 0x01, 0xCC, 0x00, 0x04, 0xE1, 0xF1, 0xED, 0x45});
  p.at(0x0100).emit({0xF5}).emit(boardtest::Z80WritesOut(neogeotest::FmToneWrites(), 0x04, 0x05)).emit({0xF1, 0xC9});
  p.at(0x0400).emit({0xF5}).emit(boardtest::Z80WritesOut({{0x28, 0x01}}, 0x04, 0x05)).emit({0xF1, 0xC9});
  return p.bytes;
}

}  // namespace psikyotest

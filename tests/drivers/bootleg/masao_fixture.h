// The Masao board test's sound program, shared with the family tone table.
#pragma once

#include <vector>

#include "drivers/bootleg/bootleg_family.h"
#include "drivers/bootleg/masao_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"

namespace masaotest {

using boardtest::Image;

inline constexpr uint16_t kAyPeriod = 200;
inline constexpr uint8_t kToneCode = 0x10;   // count 1
inline constexpr uint8_t kThreeCode = 0x20;  // count 3
inline constexpr uint8_t kZeroCode = 0x30;   // count 0
inline constexpr uint8_t kLongCode = 0x40;   // count 250

// Masao's sound ROM in miniature. Its interrupt handler selects the AY's
// port-A register, reads the code there and keeps it at 0x2100; code 0x10
// keys an AY tone. The command table lists 0x01 (the entry Play passes
// over), 0x10, 0x20, 0x30 and 0x40 with counts 1, 3, 0 and 250.
inline std::vector<uint8_t> MasaoProgram() {
  Image p(0x1000);
  // DI / LD SP,23F0h / IM 1 / EI / JR $
  p.emit({0xF3, 0x31, 0xF0, 0x23, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  // 0038: LD A,14 / LD (6000h),A / LD A,(4000h) / LD (2100h),A
  p.at(0x0038).emit({0x3E, 0x0E, 0x32, 0x00, 0x60, 0x3A, 0x00, 0x40, 0x32, 0x00, 0x21});
  p.emit(boardtest::Z80IfA(kToneCode, boardtest::Z80WritesStore(boardtest::AyToneWrites(kAyPeriod), 0x6000, 0x4000)));
  p.emit({0xFB, 0xED, 0x4D});  // EI / RETI
  p.at(MasaoDriver::kCommandTable).emit({0x01, kToneCode, kThreeCode, kZeroCode, kLongCode, 0xFF});
  p.at(MasaoDriver::kCountTable).emit({9, 1, 3, 0, 250});
  return p.bytes;
}

}  // namespace masaotest

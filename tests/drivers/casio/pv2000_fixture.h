// A PV-2000 cartridge stand-in, shared by the player's tests and the family
// tone table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/support/crc_forge.h"

namespace pv2000test {

using boardtest::Image;

inline constexpr uint16_t kCartridge = 0xC000;
inline constexpr uint16_t kCalls = 0x7100;     // RAM counter of the game's routine
inline constexpr uint16_t kLastCode = 0x7101;  // the A it was called with
inline constexpr int kTonePeriod = 254;        // 3,579,545 / (32 x 254) = 440.4 Hz

// A 16 KB cartridge forged to `crc`. Its song start (at 0xD9DA for the
// title 0x86692C58) counts its calls, keeps A and sets channel 0 to a tone
// through the system ROM's port: LD (7101h),A / LD HL,7100h / INC (HL) /
// three OUT (40h),A of the period and the attenuation / RET.
inline std::vector<uint8_t> Cartridge(uint32_t crc, uint16_t routine = 0xD9DA, size_t size = 0x4000) {
  Image c(size);
  c.at(routine - kCartridge)
      .emit({0x32, uint8_t(kLastCode), uint8_t(kLastCode >> 8), 0x21, uint8_t(kCalls), uint8_t(kCalls >> 8), 0x34})
      .emit({0x3E, uint8_t(0x80 | (kTonePeriod & 0x0F)), 0xD3, 0x40})
      .emit({0x3E, uint8_t(kTonePeriod >> 4), 0xD3, 0x40})
      .emit({0x3E, 0x90, 0xD3, 0x40, 0xC9});
  mirl_test::ForgeCrc(c.bytes, 0x4000, crc);
  return c.bytes;
}

}  // namespace pv2000test

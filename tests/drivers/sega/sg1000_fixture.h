// A made-up SG-1000 cartridge that the console's shipped title table knows:
// the row of CRC C5A67B95 names its sound routines at 3FD0h (init, called
// with the code in A) and 3FD8h (update, once a frame), and the image is
// forged to that CRC. Init keeps the code at C100h; update keys the PSG's
// tone 0 at kTonePeriod.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/sega/sms_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/support/crc_forge.h"

namespace sg1000test {

inline constexpr uint32_t kShippedCrc = 0xC5A67B95;
inline constexpr uint16_t kTonePeriod = 254;
inline constexpr double kToneHz = SMSDriver::kNtscClock / (32.0 * kTonePeriod);

inline std::vector<uint8_t> Cartridge() {
  boardtest::Image p(0x8000);
  p.at(0x3FD0).emit({0x32, 0x00, 0xC1, 0xC9});  // LD (C100h),A / RET
  p.at(0x3FD8);
  for (uint8_t b : boardtest::Sn76489ToneBytes(kTonePeriod)) p.emit({0x3E, b, 0xD3, 0x7F});  // LD A,b / OUT (7Fh),A
  p.emit({0xC9});
  mirl_test::ForgeCrc(p.bytes, kShippedCrc);
  return p.bytes;
}

}  // namespace sg1000test

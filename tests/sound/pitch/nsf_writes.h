// An NSF image whose init routine writes registers and whose play routine
// returns: the way the NES chip tests set the 2A03 and its expansion chips
// (`devices`, the NSF's expansion bits) through the player's own chip class.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/players/nesgb/nsf_image.h"

namespace pitchtest {

inline std::vector<uint8_t> NsfWriting(const std::vector<std::pair<uint16_t, uint8_t>>& writes, int devices = 0) {
  nsftest::NsfImage image;
  image.devices = uint8_t(devices);
  image.at(0x8000, nsftest::Writes(writes));
  image.at(0x8400, {nsftest::RTS});
  image.play = 0x8400;
  return image.bytes();
}

}  // namespace pitchtest

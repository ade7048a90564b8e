// The Galactic Storm and Grid Seeker boards' made-up titles: the main
// processor's program in the four byte lanes the board keeps it in, shared
// by the board test and the family tone table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace taitomaintest {

using boardtest::Image;

// The main program's "main0"-"main3" members: byte k of every long.
inline std::vector<boardtest::Member> MainLanes(const Image& main) {
  std::vector<boardtest::Member> out;
  for (uint32_t k = 0; k < 4; ++k) {
    std::vector<uint8_t> lane(main.bytes.size() / 4);
    for (size_t i = 0; i < lane.size(); ++i) lane[i] = main.bytes[4 * i + k];
    out.push_back({"main" + std::to_string(k) + ".bin", lane});
  }
  return out;
}

inline std::vector<boardtest::Rom> MainItems() {
  std::vector<boardtest::Rom> out;
  for (int k = 0; k < 4; ++k) out.push_back({"main" + std::to_string(k), "main" + std::to_string(k) + ".bin", 0});
  return out;
}

}  // namespace taitomaintest

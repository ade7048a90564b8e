// Real hardware for the OPN-family tests: a device manager that records
// which kinds and clocks a chip asked for.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "hwout/recording_stream.h"

namespace opntest {

class AskingManager : public ssFakeDirectDeviceManager {
 public:
  std::vector<std::pair<int, int>> asked;  // (kind, clock)
  bool HasDevice(int kind, uint32_t clock) override {
    asked.emplace_back(kind, int(clock));
    return ssFakeDirectDeviceManager::HasDevice(kind, clock);
  }
};

}  // namespace opntest

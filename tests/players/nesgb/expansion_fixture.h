// Shared pieces of the expansion-sound tests: an image with the device bits
// whose routines do nothing, bus writes, and device samples.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "players/nesgb/cpu/nsf_cpu.h"
#include "tests/players/nesgb/nsf_image.h"

namespace nsftest {

// Loads an image with the device bits and idle routines and starts song 1.
inline void StartDevices(int devices, uint32_t rate = 44100) {
  NsfImage image;
  image.devices = uint8_t(devices);
  image.at(0x8000, {RTS}).at(0x8080, {RTS});
  ASSERT_EQ(Start(image, 1, rate), NSF_LOAD_OK);
}

// Writes through the processor's bus, as the music program would.
inline void BusWrites(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  for (auto [address, value] : writes) nsf_cpu_write(address, value);
}

inline std::vector<int32_t> Samples(int32_t (*render)(), int n) {
  std::vector<int32_t> out(static_cast<size_t>(n));
  for (int32_t& s : out) s = render();
  return out;
}

inline double ZeroFraction(const std::vector<int32_t>& v) {
  size_t zeros = 0;
  for (int32_t s : v) zeros += s == 0;
  return double(zeros) / double(v.size());
}

// Counts a device's write-hook calls and keeps the last one.
struct HookLog {
  int count = 0;
  uint32_t index = 0, value = 0;
  std::vector<std::pair<uint32_t, uint32_t>> all;
  static void Note(uint32_t index, uint32_t value, void* user) {
    auto* log = static_cast<HookLog*>(user);
    ++log->count;
    log->index = index;
    log->value = value;
    log->all.emplace_back(index, value);
  }
};

}  // namespace nsftest

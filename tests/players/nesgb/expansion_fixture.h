// Shared pieces of the expansion-sound tests: an image with the device bits
// whose routines do nothing, bus writes, and device samples.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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

// ---- Register recipes: one tone on each device ---------------------------------------

using WriteList = std::vector<std::pair<uint16_t, uint8_t>>;


// FDS: one period of a sine in the wave table, gain 32, modulation halted.
inline WriteList FdsSine(uint32_t freq) {
  WriteList w;
  for (int i = 0; i < 64; ++i) {
    w.push_back({uint16_t(0x4040 + i), uint8_t(32 + std::lround(31 * std::sin(2 * M_PI * i / 64)))});
  }
  for (auto p : WriteList{{0x4089, 0x00}, {0x4080, 0xA0}, {0x4087, 0x80}, {0x4082, uint8_t(freq)},
                       {0x4083, uint8_t(freq >> 8)}})
    w.push_back(p);
  return w;
}

// VRC7: the user instrument as one sine on channel 0.
inline WriteList Vrc7Sine(int block, int fnum) {
  const uint8_t sine[8] = {0x21, 0x21, 0x3F, 0x00, 0x00, 0xF0, 0x00, 0x00};
  WriteList w;
  auto reg = [&](uint8_t r, uint8_t v) {
    w.push_back({0x9010, r});
    w.push_back({0x9030, v});
  };
  for (uint8_t r = 0; r < 8; ++r) reg(r, sine[r]);
  reg(0x30, 0x00);
  reg(0x10, uint8_t(fnum));
  reg(0x20, uint8_t(0x10 | (block << 1) | (fnum >> 8)));
  return w;
}

// N163: a 16-sample sine in RAM 0-7 and channel 7 alone playing it.
inline WriteList N163Sine(uint32_t freq) {
  WriteList w = {{0xF800, 0x80}};
  for (int k = 0; k < 8; ++k) {
    auto nibble = [](int i) { return int(std::lround(7.5 + 7.5 * std::sin(2 * M_PI * i / 16))); };
    w.push_back({0x4800, uint8_t(nibble(2 * k) | (nibble(2 * k + 1) << 4))});
  }
  w.push_back({0xF800, 0xF8});
  for (uint8_t b : {uint8_t(freq), uint8_t(0), uint8_t(freq >> 8), uint8_t(0), uint8_t(0xF0 | ((freq >> 16) & 3)),
                    uint8_t(0), uint8_t(0), uint8_t(0x0F)})
    w.push_back({0x4800, b});
  return w;
}

// Pulse 1 of the VRC6 at period 256, duty 8/16, volume 15.
inline const WriteList kVrc6Pulse = {{0x9000, 0x7F}, {0x9001, 0x00}, {0x9002, 0x81}};
// Tone A of the Sunsoft 5B at period 256, volume 15.
inline const WriteList kSunsoft5bTone = {{0xC000, 0}, {0xE000, 0x00}, {0xC000, 1}, {0xE000, 0x01},
                                      {0xC000, 7}, {0xE000, 0x3E}, {0xC000, 8}, {0xE000, 0x0F}};
// Square 1 of the MMC5 at timer 253, constant volume 15, duty 2.
inline const WriteList kMmc5Square = {{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, 0xFD}, {0x5003, 0x00}};
// Pulse 1 of the 2A03 at timer 253, constant volume 15, duty 2.
inline const WriteList kApuPulse = {{0x4015, 0x01}, {0x4000, 0xBF}, {0x4001, 0x00}, {0x4002, 0xFD}, {0x4003, 0x00}};

}  // namespace nsftest

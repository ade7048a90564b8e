// Synthetic NSF images for the engine's tests and benchmarks: a header and
// hand-assembled 6502 code placed at processor addresses, and the chip
// classes' calling order (load, rate, song start) to play them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "players/nesgb/apu/nes_apu.h"
#include "players/nesgb/nsf_engine.h"
#include "players/nesgb/nsf_player.h"

namespace nsftest {

struct NsfImage {
  uint16_t load = 0x8000;
  uint16_t init = 0x8000;
  uint16_t play = 0x8080;
  uint8_t songs = 1;
  uint8_t start = 1;
  uint16_t ntsc_us = 0;  // 0: the default 16666
  uint16_t pal_us = 0;   // 0: the default 20000
  uint8_t region = 0;    // bit 0 PAL
  uint8_t devices = 0;
  std::array<uint8_t, 8> banks{};
  std::vector<uint8_t> data;  // program data from the load address on

  // Places bytes at a processor address at or above the load address.
  NsfImage& at(uint32_t address, const std::vector<uint8_t>& bytes) {
    const size_t offset = address - load;
    if (data.size() < offset + bytes.size()) data.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.begin() + ptrdiff_t(offset));
    return *this;
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(128, 0);
    const char magic[] = {'N', 'E', 'S', 'M', 0x1A};
    for (int i = 0; i < 5; ++i) out[size_t(i)] = uint8_t(magic[i]);
    out[5] = 1;
    out[6] = songs;
    out[7] = start;
    auto put16 = [&](size_t at, uint16_t v) {
      out[at] = uint8_t(v);
      out[at + 1] = uint8_t(v >> 8);
    };
    put16(0x08, load);
    put16(0x0A, init);
    put16(0x0C, play);
    put16(0x6E, ntsc_us);
    for (size_t i = 0; i < 8; ++i) out[0x70 + i] = banks[i];
    put16(0x78, pal_us);
    out[0x7A] = region;
    out[0x7B] = devices;
    out.resize(128 + data.size());
    std::copy(data.begin(), data.end(), out.begin() + 128);
    return out;
  }
};

// The chip class's calling order: load, rate and options, then a song start
// with neutral volumes on one channel. Returns nsf_load's result.
inline int Start(const NsfImage& image, int song = 1, uint32_t rate = 44100, int apu_type = 0,
                 int real_dac = 0) {
  const std::vector<uint8_t> b = image.bytes();
  const int result = nsf_load(b.data(), uint32_t(b.size()));
  if (result != NSF_LOAD_OK) return result;
  nsf_set_frequency(rate);
  nsf_apu_set_type(apu_type);
  nsf_apu_set_real_dac(real_dac);
  nsf_set_song(song);
  nsf_reset();
  const NsfVolumes neutral{};
  nsf_set_volumes(&neutral);
  nsf_set_channels(1);
  nsf_apu_set_mute_mask(0);
  return result;
}

// Code fragments.
inline constexpr uint8_t RTS = 0x60;

// LDA #value / STA address for each pair, then RTS.
inline std::vector<uint8_t> Writes(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  std::vector<uint8_t> code;
  for (auto [address, value] : writes) {
    for (uint8_t b : {uint8_t(0xA9), value, uint8_t(0x8D), uint8_t(address), uint8_t(address >> 8)}) {
      code.push_back(b);
    }
  }
  code.push_back(RTS);
  return code;
}

}  // namespace nsftest

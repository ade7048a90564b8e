// Hand-assembled M37710 pieces of the Namco MCU board tests. The processor
// starts with 16-bit accumulators and index registers, D and DT at 0.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace namcotest {

// LDA #value / STA address for each pair: 16-bit stores in bank DT.
inline std::vector<uint8_t> M37710Stores(const std::vector<std::pair<uint16_t, uint16_t>>& stores) {
  std::vector<uint8_t> out;
  for (const auto& [address, value] : stores)
    for (uint8_t b : {uint8_t(0xA9), uint8_t(value), uint8_t(value >> 8), uint8_t(0x8D), uint8_t(address),
                      uint8_t(address >> 8)})
      out.push_back(b);
  return out;
}

// Waits until the word at `address` equals `want`:
//   loop: LDA address / CMP #want / BNE loop
inline std::vector<uint8_t> M37710WaitFor(uint16_t address, uint16_t want) {
  return {0xAD, uint8_t(address), uint8_t(address >> 8), 0xC9, uint8_t(want), uint8_t(want >> 8), 0xD0, 0xF8};
}

inline constexpr uint8_t kM37710BraSelf[] = {0x80, 0xFE};

// C352 voice 0 keyed on a looping 8-bit sample of bank 0 from 0 to `end`
// at `pitch`, full volume on the front pair: the word stores at the chip's
// window `base` (word n of the chip at base + 2n).
inline std::vector<std::pair<uint32_t, uint16_t>> C352VoiceWords(uint32_t base, uint16_t pitch, uint16_t end) {
  return {{base + 0, 0xC0C0}, {base + 4, pitch},      {base + 8, 0},     {base + 10, 0},
          {base + 12, end},   {base + 14, 0},         {base + 6, 0x4002}, {base + 0x404, 0}};
}

// A square wave of `period` bytes (signed 8-bit), `size` bytes long.
inline std::vector<uint8_t> SquarePcm(size_t size, size_t period) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = (i % period) < period / 2 ? 0x60 : 0xA0;
  return out;
}

// The C352's pitch as heard: `pitch` / 65536 sample steps per chip cycle of
// clock / 96, over a wave of `period` samples.
inline double C352ToneHz(double clock, uint16_t pitch, size_t period) {
  return pitch / 65536.0 * clock / 96.0 / double(period);
}

}  // namespace namcotest

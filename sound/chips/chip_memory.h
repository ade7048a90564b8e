// Memory helpers of the sample and wavetable chips: a bounded view of a ROM
// image the driver owns, and the register dump of a byte image.
#pragma once

#include "sound/chips/register_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A ROM image lent by the driver (not owned). Addresses come from the
// emulated program, so every read is checked: outside the image it answers 0.
struct ssRomView {
  const uint8_t* data = nullptr;
  size_t size = 0;

  ssRomView() = default;
  ssRomView(const uint8_t* rom, size_t rom_size) : data(rom), size(rom ? rom_size : 0) {}

  bool Contains(uint64_t offset) const { return offset < size; }
  uint8_t At(uint64_t offset) const { return offset < size ? data[offset] : 0; }
  int8_t Signed(uint64_t offset) const { return int8_t(At(offset)); }
  // Little-endian 16-bit word; bytes outside the image count as 0.
  int16_t Word(uint64_t offset) const { return int16_t(At(offset) | At(offset + 1) << 8); }
};

// The mask 2^k - 1 of the smallest power of two that holds `size` bytes
// (0 for an empty image).
inline uint32_t chip_rom_mask(size_t size) {
  uint64_t m = 0;
  while (m + 1 < size && m < 0xFFFFFFFFu) m = m << 1 | 1;
  return uint32_t(m);
}


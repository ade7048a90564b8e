// Test images that must carry a given CRC-32 (cartridge players know their
// titles by it, a chip checks its ROM by it). A synthetic image reaches any
// wanted CRC-32 through four bytes chosen at its end: the CRC is linear, so
// the register before those bytes and the wanted final register fix them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirl_test {

// Overwrites bytes [end - 4, end) of `image` so that the CRC-32 (zlib's,
// reflected polynomial 0xEDB88320) of its first `end` bytes is `target`.
inline void ForgeCrc(std::vector<uint8_t>& image, size_t end, uint32_t target) {
  if (end < 4 || end > image.size()) return;
  constexpr uint32_t kPoly = 0xEDB88320;
  uint32_t table[256];
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? kPoly ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  // The top byte of each table entry is unique: it names the index that a
  // step back through one byte must have used.
  uint8_t index_of_top[256];
  for (uint32_t n = 0; n < 256; ++n) index_of_top[table[n] >> 24] = static_cast<uint8_t>(n);

  uint32_t before = 0xFFFFFFFFu;  // the register over the bytes that stay
  for (size_t i = 0; i + 4 < end; ++i) before = table[(before ^ image[i]) & 0xFF] ^ (before >> 8);
  uint32_t reg = target ^ 0xFFFFFFFFu;
  for (int k = 0; k < 4; ++k) {
    const uint8_t j = index_of_top[reg >> 24];
    reg = ((reg ^ table[j]) << 8) | j;
  }
  const uint32_t bytes = reg ^ before;
  for (int k = 0; k < 4; ++k) image[end - 4 + static_cast<size_t>(k)] = static_cast<uint8_t>(bytes >> (8 * k));
}

// The whole image: its last four bytes are chosen.
inline void ForgeCrc(std::vector<uint8_t>& image, uint32_t target) { ForgeCrc(image, image.size(), target); }

}  // namespace mirl_test

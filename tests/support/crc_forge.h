// A synthetic image reaches any wanted CRC-32 through four bytes chosen at
// its end: the CRC is linear, so the register before those bytes and the
// wanted final register fix them. Used where the player knows an image by
// its CRC-32 (cartridge titles, chip ROMs read from archives).
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirl_test {

// Overwrites bytes [end - 4, end) of `image` so that zlib's crc32 over its
// first `end` bytes equals `target`.
inline void ForgeCrc(std::vector<uint8_t>& image, size_t end, uint32_t target) {
  constexpr uint32_t kPoly = 0xEDB88320;  // reflected CRC-32 polynomial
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

  const uint32_t before = static_cast<uint32_t>(crc32(0L, image.data(), static_cast<uInt>(end - 4))) ^ 0xFFFFFFFFu;
  uint32_t reg = target ^ 0xFFFFFFFFu;
  for (int k = 0; k < 4; ++k) {
    const uint8_t j = index_of_top[reg >> 24];
    reg = ((reg ^ table[j]) << 8) | j;
  }
  const uint32_t bytes = reg ^ before;
  for (int k = 0; k < 4; ++k) image[end - 4 + k] = static_cast<uint8_t>(bytes >> (8 * k));
}

}  // namespace mirl_test

// The register view's copy from a chip's byte image of its registers:
// nothing and 0 when the position lies outside the image, otherwise
// min(length, size - position) bytes, and the count copied.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

inline int chip_dump_image(uint8_t* dest, int max_len, int start, const uint8_t* image, int size) {
  if (!dest || !image || max_len <= 0 || start < 0 || start >= size) return 0;
  const int n = std::min(max_len, size - start);
  std::memcpy(dest, image + start, size_t(n));
  return n;
}

// The same for an image of 16-bit registers, shown as little-endian bytes.
template <int kWords>
int chip_dump_words(uint8_t* dest, int max_len, int start, const uint16_t (&words)[kWords]) {
  uint8_t image[2 * kWords];
  for (int w = 0; w < kWords; ++w) {
    image[2 * w] = uint8_t(words[w]);
    image[2 * w + 1] = uint8_t(words[w] >> 8);
  }
  return chip_dump_image(dest, max_len, start, image, 2 * kWords);
}

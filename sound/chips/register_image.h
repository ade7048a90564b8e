// The register dump that chip classes answer from a byte image of their
// writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

// Copies min(max_len, size - start) bytes of the image from start; 0 when
// start lies outside it.
inline int chip_dump_image(const uint8_t* image, int size, uint8_t* dest, int max_len, int start) {
  if (!image || !dest || max_len <= 0 || start < 0 || start >= size) return 0;
  const int n = std::min(max_len, size - start);
  std::memcpy(dest, image + start, size_t(n));
  return n;
}

// The same for an image of 16-bit registers, shown as little-endian bytes.
template <int kWords>
int chip_dump_words(const uint16_t (&words)[kWords], uint8_t* dest, int max_len, int start) {
  uint8_t image[2 * kWords];
  for (int w = 0; w < kWords; ++w) {
    image[2 * w] = uint8_t(words[w]);
    image[2 * w + 1] = uint8_t(words[w] >> 8);
  }
  return chip_dump_image(image, 2 * kWords, dest, max_len, start);
}

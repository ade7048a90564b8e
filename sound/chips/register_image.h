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

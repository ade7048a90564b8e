// The register dump that chip classes answer from a byte image of their
// writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

// Copies min(max_len, size - start) bytes of the image from start; 0 when
// start lies outside it.
inline int chip_dump_image(const uint8_t* image, int size, uint8_t* dest, int max_len, int start) {
  if (!dest || max_len <= 0 || start < 0 || start >= size) return 0;
  const int n = std::min(max_len, size - start);
  std::memcpy(dest, image + start, size_t(n));
  return n;
}

// Zip archives for the archive tests: the shared writer and a byte pattern.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/zip_writer.h"

// Bytes "0, 1, 2, ..." of the given length, so that a read at the wrong
// place or of the wrong length shows.
inline std::string pattern(size_t length, unsigned seed = 0) {
  std::string s(length, '\0');
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

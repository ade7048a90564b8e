// Archives for the archive tests: the shared zip writer, a byte pattern, a
// fixture whose temporary folder is the only search directory, and a read
// into a buffer with guard bytes behind it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/unzip.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/zip_writer.h"
#include "titles/rom_index/rom_index.h"

// Archives are looked for in tmp alone, with an empty ROM-file index.
class ArchiveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ssNameCache::DestroyInstance();
    ssUnZip::SetSearchDirs({tmp.dir()});
  }
  void TearDown() override {
    ssNameCache::DestroyInstance();
    ssUnZip::SetSearchDirs({});
  }
  TempDir tmp;
};

// Bytes "0, 1, 2, ..." of the given length, so that a read at the wrong
// place or of the wrong length shows.
inline std::string pattern(size_t length, unsigned seed = 0) {
  std::string s(length, '\0');
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

// What the guard bytes behind a read's buffer hold until something writes
// past it.
inline constexpr char kCanary = '\x5A';

// The buffer `read(data)` filled: `capacity` bytes followed by 64 guard
// bytes, the guard bytes included. Fails the test when anything past
// `capacity` was written.
template <typename Read>
std::string read_guarded(size_t capacity, Read read) {
  std::string buffer(capacity + 64, kCanary);
  read(buffer.data());
  for (size_t i = capacity; i < buffer.size(); ++i)
    if (buffer[i] != kCanary) {
      ADD_FAILURE() << "write past the buffer at " << i;
      break;
    }
  return buffer;
}

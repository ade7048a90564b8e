// The sample ROM or RAM that a board driver lends a PCM chip, with its size.
// The chips read it only through here: whatever address a sound program
// makes them form, a read outside the image gives 0 instead of leaving it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ssSampleMemory {
  const uint8_t* data = nullptr;
  size_t size = 0;

  ssSampleMemory() = default;
  ssSampleMemory(const uint8_t* d, size_t n) { Set(d, n); }

  void Set(const uint8_t* d, size_t n) {
    data = d;
    size = d ? n : 0;
  }
  bool Contains(uint64_t address) const { return address < size; }
  uint8_t At(uint64_t address) const { return address < size ? data[address] : 0; }
  int8_t Signed(uint64_t address) const { return int8_t(At(address)); }
  // Signed addresses (a position before the start of a sample) count as
  // outside.
  int8_t SignedAt(int64_t address) const {
    return address >= 0 ? Signed(uint64_t(address)) : int8_t(0);
  }
};

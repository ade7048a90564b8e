// FNV-1a over 32-bit words, little end first: the hash the golden tests
// keep of a rendered run, to show that a change to a render path leaves
// every output word as it was.
#pragma once

#include <cstdint>

namespace mirl_test {

class FrameHash {
 public:
  void Add(uint32_t word) {
    for (int i = 0; i < 4; ++i) {
      hash_ ^= (word >> (8 * i)) & 0xFF;
      hash_ *= 0x100000001B3ull;
    }
  }
  void Add(int32_t word) { Add(uint32_t(word)); }
  // Every value of a frame (a struct with an array `data`).
  template <class Frame>
  void AddFrame(const Frame& f) {
    for (auto v : f.data) Add(uint32_t(v));
  }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace mirl_test

// Hand packing of TMS5220 LPC frames: fields most significant bit first,
// each byte filled from bit 0 up, as the chip reads its FIFO.
#pragma once

#include <cstdint>
#include <vector>

namespace lpctest {

class BitPacker {
 public:
  void Put(int value, int bits) {
    for (int b = bits - 1; b >= 0; --b) {
      if (bit_ == 0) bytes_.push_back(0);
      bytes_.back() |= uint8_t(((value >> b) & 1) << bit_);
      bit_ = (bit_ + 1) & 7;
    }
    total_ += bits;
  }
  // A voiced frame: energy, no repeat, pitch index, K1-K10 indices.
  void Voiced(int energy, int pitch, const int (&k)[10]) {
    static constexpr int kBits[10] = {5, 5, 4, 4, 4, 4, 4, 3, 3, 3};
    Put(energy, 4);
    Put(0, 1);
    Put(pitch, 6);
    for (int j = 0; j < 10; ++j) Put(k[j], kBits[j]);
  }
  void Repeat(int energy, int pitch) {
    Put(energy, 4);
    Put(1, 1);
    Put(pitch, 6);
  }
  void Silent() { Put(0, 4); }
  void Stop() { Put(15, 4); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  int Bits() const { return total_; }

 private:
  std::vector<uint8_t> bytes_;
  int bit_ = 0;
  int total_ = 0;
};

// K indices whose coefficients are near 0: the filter passes the excitation.
inline constexpr int kFlatK[10] = {23, 9, 8, 6, 7, 5, 6, 3, 3, 3};
// Indices of a more coloured filter.
inline constexpr int kVowelK[10] = {10, 20, 5, 9, 6, 8, 7, 4, 4, 4};

}  // namespace lpctest

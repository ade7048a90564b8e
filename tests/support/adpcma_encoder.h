// Test-only encoder for ADPCM-A data, as the YM2610's six sample channels
// play it: a 4-bit code (sign bit 3, magnitude 0-7) moves a 12-bit wrapping
// accumulator by (2 x magnitude + 1) / 8 of a step taken from a 49-entry
// table, whose index moves by -1 (magnitudes 0-3) up to +9. The encoder
// picks, sample by sample, the code whose decoded value comes closest (and
// never one that wraps the accumulator). Codes come high nibble first.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace adpcma_test {

struct Encoder {
  static constexpr int kSteps[49] = {
      16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,   73,
      80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337,  371,
      408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552,
  };
  static constexpr int kAdjust[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
  int acc = 0;  // 12-bit, unsigned storage
  int index = 0;
  std::vector<int32_t> decoded;  // signed 12-bit reconstruction

  static int to_signed(int v) { return v >= 0x800 ? v - 0x1000 : v; }

  int step(int nibble, int a) const {
    int delta = (((nibble & 7) * 2 + 1) * kSteps[index]) >> 3;
    if (nibble & 8) delta = -delta;
    return (a + delta) & 0xFFF;
  }

  int encode_one(int target) {
    int best = 0, best_err = 1 << 30;
    for (int n = 0; n < 16; ++n) {
      const int v = step(n, acc);
      const int sv = to_signed(v);
      if (std::abs(sv - to_signed(acc)) > 2048) continue;
      const int err = std::abs(sv - target);
      if (err < best_err) {
        best_err = err;
        best = n;
      }
    }
    acc = step(best, acc);
    index = std::clamp(index + kAdjust[best & 7], 0, 48);
    decoded.push_back(to_signed(acc));
    return best;
  }

  std::vector<uint8_t> encode(const std::vector<int32_t>& pcm) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
      const int hi = encode_one(pcm[i]);
      const int lo = encode_one(pcm[i + 1]);
      bytes.push_back(uint8_t(hi << 4 | lo));
    }
    return bytes;
  }
};

// n samples of a sine of the given amplitude and period (in samples).
inline std::vector<int32_t> Sine(size_t n, double amplitude, double period) {
  std::vector<int32_t> s(n);
  const double pi = 3.14159265358979323846;
  for (size_t i = 0; i < n; ++i) s[i] = int32_t(std::lround(amplitude * std::sin(2 * pi * double(i) / period)));
  return s;
}

}  // namespace adpcma_test

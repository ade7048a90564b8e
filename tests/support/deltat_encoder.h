// Test-only encoder for Yamaha delta-T ("ADPCM-B") data, as the YM2608,
// YM2610 and Y8950 play it, built on the decoding rule of the datasheets:
// a 4-bit code (sign bit 3, magnitude 0-7) moves a 16-bit saturating
// predictor by (2 x magnitude + 1) / 8 of the step size, and the step size
// is scaled by 57/64 (magnitudes 0-3) up to 153/64 and kept in 127..24576.
// Codes come high nibble first in each byte.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace deltat_test {

// The decoder's state, one code at a time.
struct Predictor {
  static constexpr int kScale[8] = {57, 57, 57, 57, 77, 102, 128, 153};
  int32_t value = 0;
  int32_t step = 127;

  int32_t Decode(int code) {
    const int32_t magnitude = 2 * (code & 7) + 1;
    const int32_t delta = magnitude * step / 8;
    value = std::clamp((code & 8) ? value - delta : value + delta, -32768, 32767);
    step = std::clamp(step * kScale[code & 7] / 64, 127, 24576);
    return value;
  }
};

struct Encoded {
  std::vector<uint8_t> bytes;    // two codes per byte, high nibble first
  std::vector<int32_t> decoded;  // the predictor's value after each code
};

// Picks, sample by sample, the code whose decoded value comes closest; an
// odd count is padded with one code that repeats the last sample.
inline Encoded Encode(const std::vector<int32_t>& pcm) {
  Encoded e;
  Predictor p;
  const size_t n = pcm.size() + (pcm.size() & 1);
  e.bytes.assign(n / 2, 0);
  for (size_t i = 0; i < n; ++i) {
    const int32_t target = pcm.empty() ? 0 : pcm[std::min(i, pcm.size() - 1)];
    int best = 0;
    int64_t best_error = INT64_MAX;
    for (int code = 0; code < 16; ++code) {
      Predictor trial = p;
      const int64_t error = std::llabs(int64_t(trial.Decode(code)) - target);
      if (error < best_error) best = code, best_error = error;
    }
    e.decoded.push_back(p.Decode(best));
    e.bytes[i / 2] |= uint8_t((i & 1) ? best : best << 4);
  }
  return e;
}

// The predictor's values for a byte stream, two per byte.
inline std::vector<int32_t> Decode(const std::vector<uint8_t>& bytes) {
  std::vector<int32_t> out;
  Predictor p;
  for (uint8_t b : bytes) {
    out.push_back(p.Decode(b >> 4));
    out.push_back(p.Decode(b & 0x0F));
  }
  return out;
}

// A test signal: the sum of two sines.
inline std::vector<int32_t> TwoTones(size_t n, double a1, double period1, double a2, double period2) {
  std::vector<int32_t> s(n);
  const double pi = 3.14159265358979323846;
  for (size_t i = 0; i < n; ++i)
    s[i] = int32_t(std::lround(a1 * std::sin(2 * pi * double(i) / period1) +
                               a2 * std::sin(2 * pi * double(i) / period2)));
  return s;
}

}  // namespace deltat_test

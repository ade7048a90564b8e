// A test-only YMZ280B ADPCM encoder: for each sample it picks the nibble
// whose decoded value comes nearest, with the chip's own difference and step
// tables, so that the core decodes the encoded data to a known signal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ymztest {

struct AdpcmDecoder {
  static constexpr int kDiff[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
  static constexpr int kScale[8] = {230, 230, 230, 230, 307, 409, 512, 614};
  int signal = 0;
  int step = 127;

  int Next(int nibble) {
    signal = std::clamp(signal + step * kDiff[nibble] / 8, -32768, 32767);
    step = std::clamp((step * kScale[nibble & 7]) >> 8, 0x7F, 0x6000);
    return signal;
  }
};

// Packs the samples two a byte, high nibble first; `decoded` receives what
// the chip will play.
inline std::vector<uint8_t> EncodeAdpcm(const std::vector<int>& samples, std::vector<int>* decoded = nullptr) {
  std::vector<uint8_t> bytes((samples.size() + 1) / 2, 0);
  AdpcmDecoder dec;
  for (size_t i = 0; i < samples.size(); ++i) {
    int best = 0, best_err = 1 << 30;
    for (int n = 0; n < 16; ++n) {
      AdpcmDecoder trial = dec;
      const int err = std::abs(trial.Next(n) - samples[i]);
      if (err < best_err) best_err = err, best = n;
    }
    const int v = dec.Next(best);
    if (decoded) decoded->push_back(v);
    bytes[i / 2] |= uint8_t((i & 1) ? best : best << 4);
  }
  return bytes;
}

}  // namespace ymztest

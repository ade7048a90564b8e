// Helpers for the ADPCM voice and OKI chip tests: rendering, a reference
// encoder that tracks the decoder, and a correlation measure.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "sound/chips/adpcm_voice.h"

namespace okitest {

constexpr int kRate = 44100;

inline void UseOutputRate(int rate = kRate) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = rate;
}

struct Stereo {
  std::vector<int32_t> left, right;
};

inline Stereo Render(ssSoundChip& chip, unsigned frames) {
  std::vector<int32_t> buf(2 * size_t(frames), 0x5A5A5A5A);
  void* outs[1] = {buf.data()};
  chip.Render(outs, frames, 1);
  Stereo s;
  for (unsigned i = 0; i < frames; ++i) {
    s.left.push_back(buf[2 * i]);
    s.right.push_back(buf[2 * i + 1]);
  }
  return s;
}

// Encodes 12-bit samples by choosing, for each sample, the nibble whose
// decoded value (with the decoder's leak) comes closest. Two nibbles per
// byte, in the given order.
inline std::vector<uint8_t> Encode(const std::vector<int>& samples, bool high_first = true) {
  const auto& diff = adpcm_difference_table();
  std::vector<uint8_t> out((samples.size() + 1) / 2, 0);
  int32_t signal = 0;
  int index = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    int best = 0;
    int32_t best_value = 0;
    long best_err = -1;
    for (int k = 0; k < 16; ++k) {
      int32_t v = (diff[index][k] * 256 + signal * 245) >> 8;
      v = v < -2048 ? -2048 : v > 2047 ? 2047 : v;
      const long err = std::labs(long(v) - samples[i]);
      if (best_err < 0 || err < best_err) best = k, best_value = v, best_err = err;
    }
    signal = best_value;
    index += kADPCMIndexShift[best & 7];
    index = index < 0 ? 0 : index > 48 ? 48 : index;
    const bool first = (i % 2) == 0;
    const int shift = (first == high_first) ? 4 : 0;
    out[i / 2] |= uint8_t(best << shift);
  }
  return out;
}

inline double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= double(n), mb /= double(n);
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

inline std::vector<int> Sine(size_t n, double period, double amplitude) {
  std::vector<int> s(n);
  for (size_t i = 0; i < n; ++i)
    s[i] = int(std::lround(amplitude * std::sin(2.0 * M_PI * double(i) / period)));
  return s;
}

}  // namespace okitest

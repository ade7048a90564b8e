// Shared pieces of the Konami chip tests: the output rate, rendering into
// plain sample vectors, a sine waveform and the frequency of the strongest
// spectral line.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "tests/sound/chips/oki/oki_test_util.h"
#include "tests/sound/chips/signal.h"

namespace konamitest {

constexpr int kRate = 44100;

inline void UseOutputRate(int rate = kRate) { ssSoundTask::GetInstance().GetSettings().sampling_rate = rate; }

// One output of `T` samples per frame (16-bit mono chips).
template <typename T>
inline std::vector<double> RenderMono(ssSoundChip& chip, unsigned frames) {
  std::vector<T> buf(frames, T(0x5A5A));
  void* outs[1] = {buf.data()};
  chip.Render(outs, frames, 1);
  return std::vector<double>(buf.begin(), buf.end());
}

struct Stereo {
  std::vector<double> left, right;
};

// Two outputs of `T` samples (separate left and right buffers).
template <typename T>
inline Stereo RenderSplit(ssSoundChip& chip, unsigned frames) {
  std::vector<T> l(frames, T(0x5A5A)), r(frames, T(0x5A5A));
  void* outs[2] = {l.data(), r.data()};
  chip.Render(outs, frames, 2);
  return {std::vector<double>(l.begin(), l.end()), std::vector<double>(r.begin(), r.end())};
}

// One interleaved 32-bit stereo output.
inline Stereo RenderStereo32(ssSoundChip& chip, unsigned frames) {
  const okitest::Stereo s = okitest::Render(chip, frames);
  return {std::vector<double>(s.left.begin(), s.left.end()),
          std::vector<double>(s.right.begin(), s.right.end())};
}

// A 32-step sine of the given amplitude around `centre`.
inline std::vector<int> SineSteps(double amplitude, double centre) {
  std::vector<int> w(32);
  for (int i = 0; i < 32; ++i) w[i] = int(std::lround(centre + amplitude * std::sin(2 * M_PI * i / 32.0)));
  return w;
}

// Frequency of the strongest line above 20 Hz, from 2^16 samples.
inline double PeakFrequency(const std::vector<double>& x, double rate) {
  const size_t n = 1 << 16;
  const std::vector<double> mag = sigtest::Spectrum(x, n);
  const double bin = rate / double(n);
  size_t best = size_t(20 / bin);
  for (size_t i = best; i < mag.size(); ++i)
    if (mag[i] > mag[best]) best = i;
  return double(best) * bin;
}

}  // namespace konamitest

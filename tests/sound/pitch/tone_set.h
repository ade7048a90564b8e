// What a golden recipe plays, heard from its output: for each tone the
// recipe keys, the frequency of the strongest component within 3 % of the
// tone's formula frequency and its amplitude, so that the companion of a
// golden hash can hold each note to its pitch and level.
#pragma once

#include <vector>

#include "tests/sound/chips/signal.h"

namespace pitchtest {

struct Heard {
  double hz;
  double amplitude;
};

// `x` holds at least n (a power of two) samples.
inline std::vector<Heard> HearTones(const std::vector<double>& x, double rate, size_t n,
                                    const std::vector<double>& tones) {
  std::vector<Heard> heard;
  std::vector<double> head(x.begin(), x.begin() + ptrdiff_t(n));
  for (double f : tones) {
    const double hz = sigtest::PeakFrequency(head, rate, n, 0.97 * f, 1.03 * f);
    heard.push_back({hz, sigtest::ToneAmplitude(head, rate, hz)});
  }
  return heard;
}

}  // namespace pitchtest

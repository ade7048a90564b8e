// Rendering helpers shared by the sample-player chip tests, over the OKI
// tests' stereo render.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/sound/chips/oki/oki_test_util.h"

namespace playertest {

using okitest::kRate;
using okitest::UseOutputRate;

// The two sides of a 32-bit interleaved stereo output, as doubles for the
// signal measurements.
struct Sides {
  std::vector<double> left, right;
};

inline Sides RenderSides(ssSoundChip& chip, unsigned frames) {
  const okitest::Stereo s = okitest::Render(chip, frames);
  return {std::vector<double>(s.left.begin(), s.left.end()), std::vector<double>(s.right.begin(), s.right.end())};
}

inline bool AllZero(const std::vector<double>& x) {
  for (double v : x)
    if (v != 0) return false;
  return true;
}

}  // namespace playertest

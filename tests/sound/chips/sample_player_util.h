// Rendering and register helpers shared by the sample-player chip tests.
#pragma once

#include <cstdint>
#include <vector>

#include "core/sound_chip.h"
#include "core/sound_task.h"

namespace playertest {

constexpr int kRate = 44100;

inline void UseOutputRate(int rate = kRate) { ssSoundTask::GetInstance().GetSettings().sampling_rate = rate; }

// The two sides of a 32-bit interleaved stereo output, as doubles for the
// signal measurements.
struct Sides {
  std::vector<double> left, right;
};

inline Sides RenderSides(ssSoundChip& chip, unsigned frames) {
  std::vector<int32_t> buffer(2 * size_t(frames), 0x5A5A5A5A);
  void* outputs[1] = {buffer.data()};
  chip.Render(outputs, frames, 1);
  Sides s;
  s.left.reserve(frames);
  s.right.reserve(frames);
  for (unsigned i = 0; i < frames; ++i) {
    s.left.push_back(buffer[2 * i]);
    s.right.push_back(buffer[2 * i + 1]);
  }
  return s;
}

inline bool AllZero(const std::vector<double>& x) {
  for (double v : x)
    if (v != 0) return false;
  return true;
}

}  // namespace playertest

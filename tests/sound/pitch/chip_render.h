// A chip's rendered output as signals, whatever the layout of its outputs:
// RenderSides gives the left and right sides of every output, summed (a
// mono output counts on both sides); RenderMono the left side (or the only
// side) alone.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/sound_chip.h"

namespace pitchtest {

inline std::array<std::vector<double>, 2> RenderSides(ssSoundChip& chip, unsigned frames) {
  const int n = chip.GetOutputCount();
  std::vector<std::vector<int32_t>> bufs(size_t(n), std::vector<int32_t>(2 * size_t(frames), 0));
  std::vector<void*> outs;
  for (auto& b : bufs) outs.push_back(b.data());
  chip.Render(outs.data(), frames, unsigned(n));
  std::array<std::vector<double>, 2> x{std::vector<double>(frames, 0.0), std::vector<double>(frames, 0.0)};
  for (int o = 0; o < n; ++o) {
    const ssOutputFormat f = chip.GetOutputFormat(o);
    const auto* words = bufs[size_t(o)].data();
    const auto* halves = reinterpret_cast<const int16_t*>(words);
    for (unsigned i = 0; i < frames; ++i) {
      double l = 0, r = 0;
      switch (f) {
        case SS_OUTPUT_STEREO16: case SS_OUTPUT_STEREO16_MATRIX: l = halves[2 * i], r = halves[2 * i + 1]; break;
        case SS_OUTPUT_MONO16: case SS_OUTPUT_MONO16_LEFT: case SS_OUTPUT_MONO16_RIGHT:
        case SS_OUTPUT_MONO16_SPLIT: l = r = halves[i]; break;
        case SS_OUTPUT_STEREO32: case SS_OUTPUT_STEREO32_MATRIX: l = words[2 * i], r = words[2 * i + 1]; break;
        case SS_OUTPUT_MONO32: case SS_OUTPUT_MONO32_LEFT: case SS_OUTPUT_MONO32_RIGHT: l = r = words[i]; break;
        default: break;
      }
      x[0][i] += l;
      x[1][i] += r;
    }
  }
  return x;
}

inline std::vector<double> RenderMono(ssSoundChip& chip, unsigned frames) { return RenderSides(chip, frames)[0]; }

}  // namespace pitchtest

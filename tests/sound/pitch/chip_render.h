// A chip's rendered output as one mono signal, whatever the layout of its
// outputs: the left side (or the only side) of every output, summed.
#pragma once

#include <cstdint>
#include <vector>

#include "core/sound_chip.h"

namespace pitchtest {

inline std::vector<double> RenderMono(ssSoundChip& chip, unsigned frames) {
  const int n = chip.GetOutputCount();
  std::vector<std::vector<int32_t>> bufs(size_t(n), std::vector<int32_t>(2 * size_t(frames), 0));
  std::vector<void*> outs;
  for (auto& b : bufs) outs.push_back(b.data());
  chip.Render(outs.data(), frames, unsigned(n));
  std::vector<double> x(frames, 0.0);
  for (int o = 0; o < n; ++o) {
    const ssOutputFormat f = chip.GetOutputFormat(o);
    const auto* words = bufs[size_t(o)].data();
    const auto* halves = reinterpret_cast<const int16_t*>(words);
    for (unsigned i = 0; i < frames; ++i) {
      switch (f) {
        case SS_OUTPUT_STEREO16: case SS_OUTPUT_STEREO16_MATRIX: x[i] += halves[2 * i]; break;
        case SS_OUTPUT_MONO16: case SS_OUTPUT_MONO16_LEFT: case SS_OUTPUT_MONO16_RIGHT:
        case SS_OUTPUT_MONO16_SPLIT: x[i] += halves[i]; break;
        case SS_OUTPUT_STEREO32: case SS_OUTPUT_STEREO32_MATRIX: x[i] += words[2 * i]; break;
        case SS_OUTPUT_MONO32: case SS_OUTPUT_MONO32_LEFT: case SS_OUTPUT_MONO32_RIGHT: x[i] += words[i]; break;
        default: break;
      }
    }
  }
  return x;
}

}  // namespace pitchtest

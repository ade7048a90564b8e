// Shared set-up for the SN76496-family tests: the output rate, stereo
// rendering into per-side signals and noise-bit extraction.
#pragma once

#include <cstdint>
#include <vector>

#include "core/sound_chip.h"
#include "core/sound_task.h"

namespace psgtest {

constexpr int kRate = 44100;
constexpr uint32_t kNtscClock = 3579545;
// At 16 x the output rate one chip cycle lasts exactly one output sample, so
// periods are whole samples and every sample is a clean 0 or full level.
constexpr uint32_t kSampleClock = 16 * kRate;

inline void UseOutputRate(int rate = kRate) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = rate;
}

struct Stereo {
  std::vector<double> left, right;
};

inline std::vector<int32_t> RenderRaw(ssSoundChip& chip, unsigned frames) {
  std::vector<int32_t> buf(2 * size_t(frames), 0x5A5A5A5A);
  void* outs[1] = {buf.data()};
  chip.Render(outs, frames, 1);
  return buf;
}

inline Stereo RenderStereo(ssSoundChip& chip, unsigned frames) {
  const std::vector<int32_t> buf = RenderRaw(chip, frames);
  Stereo s;
  s.left.resize(frames);
  s.right.resize(frames);
  for (unsigned i = 0; i < frames; ++i) {
    s.left[i] = buf[2 * i];
    s.right[i] = buf[2 * i + 1];
  }
  return s;
}

// Smallest p (<= limit) for which bits repeat with period p over the last
// half of the sequence; 0 when none.
inline size_t SequencePeriod(const std::vector<uint8_t>& bits, size_t limit) {
  const size_t start = bits.size() / 2;
  for (size_t p = 1; p <= limit && start + p < bits.size(); ++p) {
    bool same = true;
    for (size_t i = start; i + p < bits.size() && same; ++i) same = bits[i] == bits[i + p];
    if (same) return p;
  }
  return 0;
}

}  // namespace psgtest

// Rendering helpers for the PCM and wavetable chip tests: one call of a
// chip's Render in the layout of its output, split into plain vectors.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/sound_chip.h"
#include "core/sound_task.h"

namespace pcmtest {

constexpr int kRate = 44100;

inline void UseOutputRate(int rate = kRate) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = rate;
}

struct Frames {
  std::vector<int32_t> left, right;
};

// One interleaved stereo output of 32-bit (T = int32_t) or 16-bit values.
template <typename T>
Frames RenderStereo(ssSoundChip& chip, unsigned frames) {
  std::vector<T> buf(2 * size_t(frames), T(0x5A5A));
  void* outs[1] = {buf.data()};
  chip.Render(outs, frames, 1);
  Frames f;
  for (unsigned i = 0; i < frames; ++i) {
    f.left.push_back(buf[2 * i]);
    f.right.push_back(buf[2 * i + 1]);
  }
  return f;
}

// One 16-bit mono output.
inline std::vector<int32_t> RenderMono16(ssSoundChip& chip, unsigned frames) {
  std::vector<int16_t> buf(frames, 0x5A5A);
  void* outs[1] = {buf.data()};
  chip.Render(outs, frames, 1);
  return std::vector<int32_t>(buf.begin(), buf.end());
}

// Two 32-bit mono outputs, left and right.
inline Frames RenderSplit32(ssSoundChip& chip, unsigned frames) {
  Frames f;
  f.left.assign(frames, 0x5A5A5A5A);
  f.right.assign(frames, 0x5A5A5A5A);
  void* outs[2] = {f.left.data(), f.right.data()};
  chip.Render(outs, frames, 2);
  return f;
}

inline bool AllZero(const std::vector<int32_t>& v) {
  for (int32_t x : v)
    if (x) return false;
  return true;
}

// Drives a chip with bursts of random register writes between short
// renders. Built with the sanitizers, any read outside the memories the
// chip was given fails the test.
template <typename Write>
void RandomProgram(ssSoundChip& chip, int rounds, Write write) {
  std::mt19937 rng(7);
  constexpr unsigned kFrames = 64;
  std::vector<std::vector<int32_t>> bufs(size_t(chip.GetOutputCount()),
                                         std::vector<int32_t>(2 * kFrames));
  std::vector<void*> outs;
  for (auto& b : bufs) outs.push_back(b.data());
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 24; ++k) write(rng);
    chip.Render(outs.data(), kFrames, unsigned(outs.size()));
  }
}

}  // namespace pcmtest

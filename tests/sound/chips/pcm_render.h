// Rendering helpers for the PCM and wavetable chip tests: one call of a
// chip's Render in the layout of its output, split into plain vectors.
#pragma once

#include <algorithm>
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

// Memory handed to a chip between two guard areas: a chip that writes into
// it (it takes it as constant) or past either end leaves Intact() false.
struct GuardedMemory {
  static constexpr size_t kGuard = 4096;
  std::vector<uint8_t> all, original;

  GuardedMemory(size_t size, uint8_t fill) : all(size + 2 * kGuard, 0xA5) {
    std::fill(all.begin() + kGuard, all.end() - kGuard, fill);
    original = all;
  }
  uint8_t& operator[](size_t i) { return all[kGuard + i]; }
  // Marks the present contents as the ones to keep.
  void Keep() { original = all; }
  const uint8_t* data() const { return all.data() + kGuard; }
  size_t size() const { return all.size() - 2 * kGuard; }
  bool Intact() const { return all == original; }
};

// What a run of random writes rendered: a hash of every sample of every
// output (the same program must give the same one) and the largest
// magnitude met.
struct RandomRun {
  uint64_t hash = 14695981039346656037ull;
  int64_t peak = 0;
};

// Drives a chip with bursts of random register writes between short
// renders, every output read in its own layout. Built with the sanitizers,
// any read outside the memories the chip was given fails the test.
template <typename Write>
RandomRun RandomProgram(ssSoundChip& chip, int rounds, Write write) {
  std::mt19937 rng(7);
  constexpr unsigned kFrames = 64;
  const int outputs = chip.GetOutputCount();
  std::vector<std::vector<int32_t>> bufs(size_t(outputs), std::vector<int32_t>(2 * kFrames));
  std::vector<void*> outs;
  for (auto& b : bufs) outs.push_back(b.data());
  RandomRun run;
  auto note = [&run](int64_t v) {
    run.hash = (run.hash ^ uint64_t(v)) * 1099511628211ull;
    run.peak = std::max(run.peak, v < 0 ? -v : v);
  };
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 24; ++k) write(rng);
    for (auto& b : bufs) std::fill(b.begin(), b.end(), 0);
    chip.Render(outs.data(), kFrames, unsigned(outs.size()));
    for (int o = 0; o < outputs; ++o) {
      const uint32_t f = chip.GetOutputFormat(o);
      const bool halves = f < SS_OUTPUT_STEREO32;
      const bool pairs = f == SS_OUTPUT_STEREO16 || f == SS_OUTPUT_STEREO16_MATRIX || f == SS_OUTPUT_STEREO32 ||
                         f == SS_OUTPUT_STEREO32_MATRIX;
      const size_t n = (pairs ? 2 : 1) * size_t(kFrames);
      const auto* words = bufs[size_t(o)].data();
      for (size_t i = 0; i < n; ++i) note(halves ? reinterpret_cast<const int16_t*>(words)[i] : words[i]);
    }
  }
  return run;
}

}  // namespace pcmtest

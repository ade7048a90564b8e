// Shared set-up of the Konami and speech chip benchmarks: slices of 735
// frames (1/60 s at 44.1 kHz) into buffers sized for the chip's outputs;
// items are output frames, so items per second read as frames per second.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/sound_chip.h"
#include "core/sound_task.h"

namespace konamibench {

constexpr unsigned kFrames = 735;

inline void UseOutputRate(int rate = 44100) { ssSoundTask::GetInstance().GetSettings().sampling_rate = rate; }

inline std::vector<uint8_t> Noise(size_t n, uint8_t mask = 0xFF, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng()) & mask;
  return v;
}

// Renders slices; `before` runs ahead of each slice (restarts of one-shot
// sounds).
template <typename Before>
inline void Slices(benchmark::State& state, ssSoundChip& chip, Before before) {
  std::vector<int32_t> a(2 * kFrames), b(2 * kFrames);
  void* outs[2] = {a.data(), b.data()};
  const unsigned count = unsigned(chip.GetOutputCount());
  for (auto _ : state) {
    before();
    chip.Render(outs, kFrames, count);
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
  // Share of the last slice's output words that are not 0: shows that the
  // chip was sounding.
  size_t sounding = 0;
  for (int32_t w : a) sounding += w != 0;
  state.counters["sounding"] = double(sounding) / double(a.size());
}

inline void Slices(benchmark::State& state, ssSoundChip& chip) {
  Slices(state, chip, [] {});
}

}  // namespace konamibench

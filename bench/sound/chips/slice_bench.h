// Rendering slices of a chip for the chip benchmarks: every output in the
// layout its format gives, 735 frames (1/60 s at 44.1 kHz) a slice; or a
// fixed number of frames a call into one output.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/sound_chip.h"

namespace chipbench {

constexpr unsigned kSlice = 735;

// Sample data from a fixed pseudo-random sequence.
inline std::vector<uint8_t> RandomBytes(size_t n) {
  std::minstd_rand rng(7);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = uint8_t(rng() >> 8);
  return bytes;
}

// Renders each slice `per_call` frames at a time and counts output frames.
inline void RenderSlices(benchmark::State& state, ssSoundChip& chip, unsigned per_call = kSlice) {
  const int count = chip.GetOutputCount();
  std::vector<std::vector<int32_t>> buffers(static_cast<size_t>(count));
  std::vector<void*> outputs(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    buffers[k].resize(ssOutputUnitsPerFrame(chip.GetOutputFormat(k)) * kSlice / 2 + 1);
    outputs[k] = buffers[k].data();
  }
  for (auto _ : state) {
    for (unsigned done = 0; done < kSlice; done += per_call) chip.Render(outputs.data(), per_call, unsigned(count));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSlice);
}

// Renders kFrames frames a call into one output of `units` 32-bit cells a
// frame (2: an interleaved pair, 1: mono) and counts the frames.
template <unsigned kFrames, typename Chip>
void RenderCalls(benchmark::State& state, Chip& chip, unsigned units = 2) {
  std::vector<int32_t> buffer(units * kFrames);
  void* out[1] = {buffer.data()};
  for (auto _ : state) {
    chip.Render(out, kFrames, 1);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

}  // namespace chipbench

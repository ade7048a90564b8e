// Frames rendered per second by each AY-3-8910 engine, on a busy recipe
// (three tones, noise on one channel, an envelope on another) and on plain
// tones.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/ay8910.h"

namespace {

constexpr uint32_t kClock = 1789772;
constexpr unsigned kSlice = 1411;  // 32 ms at 44.1 kHz

void Program(ssAY8910& ay, bool busy) {
  const std::pair<int, int> tones[] = {{0, 253}, {2, 190}, {4, 127}, {8, 15}, {9, 12}, {10, 10}};
  const std::pair<int, int> extra[] = {{6, 7}, {7, 0x30}, {10, 0x10}, {11, 200}, {13, 14}};
  for (auto [r, v] : tones) ay.Write(0, r), ay.Write(1, v);
  ay.Write(0, 7), ay.Write(1, 0x38);
  if (busy)
    for (auto [r, v] : extra) ay.Write(0, r), ay.Write(1, v);
}

void RenderEngine(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  std::unique_ptr<ssAY8910> ay(ssAY8910::Create(0, int(state.range(0)), 0, ssTaskChipSettings()));
  ay->Init(kClock, 44100, 0, 0);
  ay->SetEngineGain(0);
  Program(*ay, state.range(1) != 0);
  const int n = ay->GetOutputCount();
  std::vector<std::vector<int32_t>> bufs(size_t(n), std::vector<int32_t>(2 * kSlice));
  std::vector<void*> outs;
  for (auto& b : bufs) outs.push_back(b.data());
  for (auto _ : state) {
    ay->Render(outs.data(), kSlice, unsigned(n));
    benchmark::DoNotOptimize(bufs[0].data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSlice);
}

}  // namespace

// Arguments: engine (0 fmsyn, 1 classic, 2 emu PSG), busy recipe.
BENCHMARK(RenderEngine)
    ->ArgNames({"engine", "busy"})
    ->Args({0, 0})->Args({0, 1})
    ->Args({1, 0})->Args({1, 1})
    ->Args({2, 0})->Args({2, 1});

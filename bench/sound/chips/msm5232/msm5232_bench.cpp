// Output frames per second of the MSM5232 with all eight channels keyed
// (held by arm, all four footages of both groups on), one of them on noise.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/sound_task.h"
#include "sound/chips/msm5232.h"

namespace {

void BM_MSM5232(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  const double caps[8] = {1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6};
  ssMSM5232 chip;
  chip.Init(2119040, 44100, caps);
  chip.Write(12, 0x1F);
  chip.Write(13, 0x1F);
  for (int c = 0; c < 8; ++c) chip.Write(c, uint8_t(0x80 | (10 + 9 * c)));
  if (state.range(0)) chip.Write(7, 0xD8);
  constexpr unsigned kFrames = 1024;
  std::vector<int16_t> a(kFrames), b(kFrames);
  void* out[2] = {a.data(), b.data()};
  for (auto _ : state) {
    chip.Render(out, kFrames, 2);
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

BENCHMARK(BM_MSM5232)->ArgName("noise")->Arg(0)->Arg(1);

}  // namespace

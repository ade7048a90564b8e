// Output frames per second of the SNK wave generator at 44,100 Hz: the
// waveform summed at the native rate and resampled.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/chips/snkwave.h"

namespace {

void BM_SNKWave(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  ssSNKWave chip;
  chip.Init(uint32_t(state.range(0)), 44100);
  for (int k = 0; k < 4; ++k) chip.Write(2 + k, uint8_t(((2 * k) << 3) | (2 * k + 1)));
  chip.Write(0, (3800 >> 6) << 2);
  chip.Write(1, 3800 & 0x3F);
  constexpr unsigned kFrames = 1024;
  chipbench::RenderCalls<kFrames>(state, chip, 1);
}

// Native rates 23,437 and 46,875 Hz: up- and down-sampling.
BENCHMARK(BM_SNKWave)->ArgName("clock")->Arg(6000000)->Arg(12000000);

}  // namespace

// Render cost of the SN76496-family chips for one slice of all four
// channels sounding, at a low tone (few toggles per sample) and at the
// shortest period (several toggles per sample).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/chips/sn76496.h"
#include "sound/chips/t6w28.h"

namespace {

constexpr unsigned kFrames = 735;  // one 60 Hz frame at 44.1 kHz

template <typename Write>
void SetUpVoices(Write write, int period) {
  for (int c = 0; c < 3; ++c) {
    write(0x80 | (c << 5) | (period & 0x0F));
    write((period >> 4) & 0x3F);
    write(0x90 | (c << 5) | c);
  }
  write(0xE4);  // white noise
  write(0xF0);
}

void BM_SN76496(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  ssSN76496 chip(int(state.range(1)));
  chip.Init(3579545, 44100);
  SetUpVoices([&](int d) { chip.Write(d); }, int(state.range(0)));
  chipbench::RenderCalls<kFrames>(state, chip);
}
BENCHMARK(BM_SN76496)->Args({254, 0})->Args({1, 0})->Args({254, 5})->Args({0, 3});

void BM_T6W28(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  ssT6W28 chip;
  chip.Init(3072000, 44100);
  for (int side : {0, 1}) SetUpVoices([&](int d) { chip.Write(side, d); }, int(state.range(0)));
  chipbench::RenderCalls<kFrames>(state, chip);
}
BENCHMARK(BM_T6W28)->Arg(254)->Arg(1);

}  // namespace

// Render cost of the HuC6280 PSG with all six channels sounding: six
// wave-table channels, and the same with channel 6 on noise and channel 1
// under the LFO (the per-sample period path).
#include <benchmark/benchmark.h>

#include "core/sound_task.h"
#include "bench/sound/chips/slice_bench.h"
#include "sound/chips/pce_psg.h"

namespace {

void SetUpChannels(ssPCEPSG& psg, bool noise_and_lfo) {
  psg.Write(1, 0xFF);
  for (int c = 0; c < 6; ++c) {
    psg.Write(0, uint8_t(c));
    psg.Write(4, 0x00);
    for (int i = 0; i < 32; ++i) psg.Write(6, uint8_t((i * 5 + c) & 31));
    const int period = 100 + 37 * c;
    psg.Write(2, uint8_t(period));
    psg.Write(3, uint8_t(period >> 8));
    psg.Write(5, uint8_t(0xFF - c));
    psg.Write(4, 0x9C);
  }
  if (noise_and_lfo) {
    psg.Write(0, 5);
    psg.Write(7, 0x8A);
    psg.Write(8, 4);
    psg.Write(9, 0x01);
  }
}

void BM_PCEPSG_SixChannels(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  ssPCEPSG psg;
  psg.Init(3579545, 44100);
  SetUpChannels(psg, state.range(0) != 0);
  chipbench::RenderSlices(state, psg);
}
BENCHMARK(BM_PCEPSG_SixChannels)->Arg(0)->Arg(1);

}  // namespace

// Output frames per second of the ES5505 with all 32 voices playing looped
// samples on its four output pairs while the ES5510 runs a full program of
// 160 instructions (multiply-accumulates, ALU operations and delay-memory
// traffic, END in the last word) once per chip sample.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/dsp/es5510_program.h"
#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "dsp/es5510/es5510.h"
#include "sound/chips/es5505.h"

namespace {

constexpr uint32_t kClock = 15238095;  // 30.476 MHz / 2, as on the F3 boards

void BM_ES5505WithES5510(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  const std::vector<uint8_t> bytes = chipbench::RandomBytes(0x100000);
  auto dsp = std::make_unique<ES5510>();
  es5510bench::LoadProgram(*dsp);
  ssES5505 chip;
  chip.Init(kClock, 44100, bytes.data(), uint32_t(bytes.size()), dsp.get());
  for (int v = 0; v < 32; ++v) {
    chip.Write(15 * 2, uint16_t(v));                          // page
    chip.Write(1 * 2, uint16_t(0x300 + 37 * v));              // step
    chip.Write(2 * 2, uint16_t(v));                           // start
    chip.Write(4 * 2, uint16_t(v + 1));                       // end
    chip.Write(6 * 2, 0xC000);
    chip.Write(7 * 2, 0xF000);
    chip.Write(8 * 2, 0xC000);
    chip.Write(9 * 2, 0xA000);
    chip.Write(0 * 2, uint16_t(0x0008 | (v & 3) << 8 | (v & 3) << 10));  // loop, pair, filter mode
  }
  chipbench::RenderSlices(state, chip);
}
BENCHMARK(BM_ES5505WithES5510);

}  // namespace

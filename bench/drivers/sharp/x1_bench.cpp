// The X1 player's PSG program (a volume flip at every 8 kHz CTC interrupt)
// with `use_psgpcm` 1 rendering 60 s of output step by step, reported as a
// multiple of real time; and the CTC's Advance alone.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/sharp/x1_driver.h"
#include "drivers/sharp/z80_ctc.h"
#include "tests/drivers/sharp/x1_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_X1PsgPcmRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("x1", "psg", "x1bench", {{"prog.bin", x1test::PsgProgram()}},
                                 {{"code", 0, 0, "prog.bin"}});
  title.Option("use_psgpcm", 1);
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return X1Driver::Create(e); }, 1);
}
BENCHMARK(BM_X1PsgPcmRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

// One second of Z80 cycles: channel 0 a timer interrupting every 4096
// cycles, channel 3 counting its zero counts, channel 1 a half-rate counter
// without interrupts; through Advance, or the per-cycle rule for comparison.
template <bool kEachCycle>
void BM_CtcAdvance1s(benchmark::State& state) {
  Z80Ctc ctc;
  ctc.Write(0, 0x85);
  ctc.Write(0, 0x00);
  ctc.Write(3, 0xC5);
  ctc.Write(3, 0x10);
  ctc.Write(1, 0x45);
  ctc.Write(1, 0xFA);
  for (auto _ : state) {
    uint32_t left = 4000000;
    while (left > 0) {
      const Z80Ctc::AdvanceResult r = kEachCycle ? ctc.AdvanceEachCycle(left) : ctc.Advance(left);
      left -= r.run;
      while (ctc.GetPending()) ctc.Acknowledge();
    }
    benchmark::DoNotOptimize(ctc.GetChannel(0).down);
  }
  state.counters["cycles_per_s"] = benchmark::Counter(4000000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CtcAdvance1s<false>)->Name("BM_CtcAdvance1s")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CtcAdvance1s<true>)->Name("BM_CtcAdvanceEachCycle1s")->Unit(benchmark::kMillisecond);

}  // namespace

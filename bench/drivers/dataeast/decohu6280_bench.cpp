// The Super Burger Time test program (the HuC6280 stepped one instruction at
// a time for its on-chip timer, the YM2151 tone and the timer interrupt
// ticking) rendering 60 s of output, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/dataeast/decohu6280_driver.h"
#include "tests/drivers/dataeast/decohu6280_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_DecoHu6280Render60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("dataeast", "supbtime", "supbtime", {{"sound.bin", decohutest::Program(3)}},
                                 {{"code", 0, 0, "sound.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return DecoHu6280Driver::Create(e); }, decohutest::kToneCode);
}
BENCHMARK(BM_DecoHu6280Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The NMK004 fixture title rendering 60 s of output with its YM2203 tone
// keyed, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/nmk/nmk004_driver.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_Nmk004Render60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("nmk", "nmk004", "nmkbench", {{"irom.bin", nmktest::Nmk004Program()}},
                                 {{"irom", 0, 0, "irom.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return Nmk004Driver::Create(e); }, nmktest::kToneCode);
}
BENCHMARK(BM_Nmk004Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

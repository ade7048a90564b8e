// A HES rip whose init routine never returns (BRA to itself) rendering 60 s
// of output: each step runs only its share of the 7.16 MHz clock, so the
// figure is the HuC6280 core at the console's speed, as a multiple of real
// time (a step used to run a whole emulated second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/pcengine/hes_driver.h"
#include "tests/drivers/pcengine/runaway_rip.h"
#include "titles/driver_config.h"

namespace {

void BM_HesRunawayRender60s(benchmark::State& state) {
  mirl_bench::FileTitle title("pcengine", "hes", "runaway.hes", hestest::RunawayHesFile());
  mirl_bench::RenderBoard60s(
      state, title.entry, [](ssDriverConfig* e) { return HesDriver::Create(e); }, 0);
}
BENCHMARK(BM_HesRunawayRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The Karnov fixture title rendering 60 s of output with its YM2203 tone
// (and the YM3526 running), reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/dataeast/karnov_driver.h"
#include "tests/drivers/dataeast/karnov_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_KarnovRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("dataeast", "karnov", "karnovbench", {{"sound.bin", karnovtest::KarnovProgram()}},
                                 {{"code", 0, 0, "sound.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return KarnovDriver::Create(e); }, karnovtest::kToneCode);
}
BENCHMARK(BM_KarnovRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

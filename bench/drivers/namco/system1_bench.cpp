// The Namco System 1 fixture title rendering 60 s of output: the 6809 taking
// its IRQ and FIRQ while the YM2151 tone sounds, reported as a multiple of
// real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/namco/system1_driver.h"
#include "tests/drivers/namco/namco_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_System1Render60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("namco", "system1", "s1bench", {{"code.bin", namcotest::System1Program(true)}},
                                 {{"code", 0, 0, "code.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return System1Driver::Create(e); }, namcotest::kSystem1ToneCode);
}
BENCHMARK(BM_System1Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The Gyruss board rendering 60 s with an AY tone and the Z80 handing a
// command to the 8039 every few thousand cycles, under the eight-sample
// pacing timer: two processors and two slot switches per step.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/konami/gyruss_driver.h"
#include "tests/drivers/konami/gyruss_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_GyrussRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title(
      "konami", "gyruss", "gyrbench",
      {{"z80.bin", gyrusstest::GyrussBenchZ80Program()}, {"sub.bin", gyrusstest::GyrussSubProgram()}},
      {{"code", 0, 0, "z80.bin"}, {"sub", 0, 0, "sub.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return GyrussDriver::Create(e); }, 0);
}
BENCHMARK(BM_GyrussRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

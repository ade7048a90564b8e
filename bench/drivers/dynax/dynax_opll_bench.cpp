// The Dynax Z80 board on its synthetic "hanakanz" program: 60 s of the
// YM2413 tone (the game's interrupt routine 60 times a second, the player
// stub idling between) as a multiple of real time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/dynax/dynax_opll_driver.h"
#include "tests/drivers/dynax/hanakanz_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_HanakanzRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("dynax", "hanakanz", "hanakanz", {{"prog.bin", dynaxtest::HanakanzProgram()}},
                                 {{"code", 0, 0, "prog.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return DynaxOpllDriver::Create(e); }, dynaxtest::kToneCode);
}
BENCHMARK(BM_HanakanzRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

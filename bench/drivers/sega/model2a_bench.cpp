// The Model 2A fixture title: its 68000 program polling the SCSP's MIDI
// input while one slot plays a looped square wave from sound RAM; 60 s as a
// multiple of real time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/sega/sega_model2a_driver.h"
#include "tests/drivers/sega/model_scsp_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_Model2ARender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("sega", "model2a", "model2abench", {{"prog.bin", scsptest_board::Program()}},
                                 {{"code", scsptest_board::kRomOffset, 0, "prog.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return Model2ADriver::Create(e); }, 5);
}
BENCHMARK(BM_Model2ARender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

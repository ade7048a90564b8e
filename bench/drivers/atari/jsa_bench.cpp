// The JSA-1 fixture title rendering 60 s of output with the YM2151, the
// POKEY and the TMS5220 sounding, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/atari/jsa_driver.h"
#include "tests/drivers/atari/jsa_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_Jsa1Render60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("atari", "jsa1", "jsabench", {{"code.bin", jsatest::AllChipsProgram()}},
                                 {{"code", 0, 0, "code.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return AtraiJsaDriver::Create(e); }, jsatest::kToneCode);
}
BENCHMARK(BM_Jsa1Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

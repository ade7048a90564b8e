// The Mad Gear fixture title rendering 60 s of output with both YM2203 and
// the MSM6295 sounding, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/capcom/madgear_driver.h"
#include "tests/drivers/capcom/madgear_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_MadGearRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("capcom", "madgear", "mgbench",
                                 {{"sound.bin", madgeartest::AllChipsProgram()}, {"pcm.bin", madgeartest::PhraseRom()}},
                                 {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "pcm.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return MadGearDriver::Create(e); }, madgeartest::kAllChipsCode);
}
BENCHMARK(BM_MadGearRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

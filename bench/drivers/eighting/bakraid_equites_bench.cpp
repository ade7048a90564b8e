// Two boards whose sound processor runs in small steps, on their synthetic
// programs: Battle Bakraid (its Z80 run inside the YMZ280B, one output
// sample's share at a time) keying the square on voice 0, and Equites (its
// 8085A one instruction at a time under the 8155 timer) holding an AY tone.
// 60 s of each as a multiple of real time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/alpha/equites_driver.h"
#include "drivers/eighting/bbakraid_driver.h"
#include "tests/drivers/alpha/equites_fixture.h"
#include "tests/drivers/eighting/bbakraid_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_BakraidRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("eighting", "bbakraid", "bbakraid",
                                 {{"sound.bin", bbakraidtest::Program()}, {"pcm.bin", boardtest::Ymz280bSquarePcm()}},
                                 {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "pcm.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return BattelBakraidDriver::Create(e); }, bbakraidtest::kToneCode);
}
BENCHMARK(BM_BakraidRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EquitesRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("alpha", "equites", "equites", {{"sound.bin", equitestest::Program()}},
                                 {{"code", 0, 0, "sound.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return EquitesDriver::Create(e); }, equitestest::kToneCode);
}
BENCHMARK(BM_EquitesRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

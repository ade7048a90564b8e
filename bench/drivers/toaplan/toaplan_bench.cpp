// The Fire Shark and TP-board fixture titles rendering 60 s of their tones
// (the YM3812 on the Z180, the YM2151 on the V25), reported as a multiple
// of real time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/toaplan/toaplan1_driver.h"
#include "drivers/toaplan/toaplan_tp_driver.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_FireSharkRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("toaplan", "fireshrk", "fireshrkbench",
                                 {{"sound.bin", toaplantest::FireSharkProgram()}}, {{"code", 0, 0, "sound.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return Toaplan1Driver::Create(e); }, toaplantest::kToneCode);
}
BENCHMARK(BM_FireSharkRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

// Board 0: the V25 with its on-chip timers on the emulated-time service.
void BM_ToaplanTPV25Render60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("toaplan", "tp", "tpbench", {{"code.bin", toaplantest::Board0Program()}},
                                 {{"code", 0, 0, "code.bin"}});
  title.Option("subtype", 0);
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return ToaplanTPDriver::Create(e); }, 0x10);
}
BENCHMARK(BM_ToaplanTPV25Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

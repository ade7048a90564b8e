// Mahou Daisakusen's Play: each code first runs the board's stop sequence,
// 12,000,000 Z80 cycles at once under the driver's lock, so a code's
// latency is this figure.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/sound_task.h"
#include "drivers/raizing/raizing_driver.h"
#include "tests/drivers/raizing/raizing_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_MahouPlay(benchmark::State& state) {
  mirl_bench::FixtureTitle title("raizing", "mahou", "mahoubench", {{"code.bin", raizingtest::MahouProgram()}},
                                 {{"code", 0, 0, "code.bin"}});
  if (!title.Ready(state)) return;
  const mirl_bench::OpenedBoard board(state, title.entry, [](ssDriverConfig* e) { return RaizingDriver::Create(e); });
  ssSoundDriver* driver = board.driver();
  if (!driver) return;
  for (auto _ : state) benchmark::DoNotOptimize(driver->Play(raizingtest::kToneCode));
}
BENCHMARK(BM_MahouPlay)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

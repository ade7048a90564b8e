// The Taito F3 test title (a 68000 reading the shared-RAM queue and keying
// an ES5505 voice, with the ES5510 running every chip sample): 60 s of
// output as a multiple of real time, and the time Open takes with its four
// boot runs of 32,000,000 cycles.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/board_render.h"
#include "drivers/taito/taito_f3_driver.h"
#include "tests/drivers/taito/taito_f3_fixture.h"
#include "titles/driver_config.h"

namespace {

std::vector<ssRomEntry> Items() {
  std::vector<ssRomEntry> roms;
  for (const boardtest::Rom& r : f3test::Items()) roms.push_back({r.region, r.offset, 0, r.file});
  return roms;
}

void BM_TaitoF3Render60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("taito", "f3system", "f3bench", f3test::Members(), Items());
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return TaitoF3Driver::Create(e); }, 5);
}
BENCHMARK(BM_TaitoF3Render60s)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TaitoF3Open(benchmark::State& state) {
  mirl_bench::FixtureTitle title("taito", "f3system", "f3bench", f3test::Members(), Items());
  if (!title.Ready(state)) return;
  mirl_bench::OpenBoard(
      state, title.entry, [](ssDriverConfig* e) { return TaitoF3Driver::Create(e); }, false);
}
BENCHMARK(BM_TaitoF3Open)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

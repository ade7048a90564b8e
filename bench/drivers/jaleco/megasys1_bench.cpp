// The Mega System 1 test title (a 68000 polling the latch, the YM2151 tone
// and an MSM6295 phrase) rendering 60 s of output, reported as a multiple
// of real time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/jaleco/megasys1_driver.h"
#include "tests/drivers/jaleco/jaleco_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_Megasys1Render60s(benchmark::State& state) {
  constexpr size_t kHalf = 0x10000;
  mirl_bench::FixtureTitle title("jaleco", "megasys1", "ms1bench",
                                 jalecotest::Members(jalecotest::Program(0x40000), kHalf), {});
  for (const boardtest::Rom& r : jalecotest::Items(kHalf)) title.entry.roms.push_back({r.region, r.offset, 0, r.file});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return Megasys1Driver::Create(e); }, 0x10);
}
BENCHMARK(BM_Megasys1Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

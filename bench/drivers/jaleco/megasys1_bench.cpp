// The Mega System 1 test title (a 68000 polling the latch, the YM2151 tone
// and an MSM6295 phrase) rendering 60 s of output, reported as a multiple
// of real time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/jaleco/megasys1_driver.h"
#include "tests/drivers/jaleco/jaleco_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_Megasys1Render60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  constexpr size_t kHalf = 0x10000;
  if (!mirl_test::WriteZip(user.root() + "/ms1bench.zip",
                           jalecotest::Members(jalecotest::Program(0x40000), kHalf))) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "jaleco";
  entry.driverType = "megasys1";
  entry.archive = "ms1bench";
  for (const boardtest::Rom& r : jalecotest::Items(kHalf)) entry.roms.push_back({r.region, r.offset, 0, r.file});
  mirl_bench::RenderBoard60s(state, entry, [](ssDriverConfig* e) { return Megasys1Driver::Create(e); }, 0x10);
}
BENCHMARK(BM_Megasys1Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

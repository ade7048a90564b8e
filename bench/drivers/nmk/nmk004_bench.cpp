// The NMK004 fixture title rendering 60 s of output with its YM2203 tone
// keyed, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/nmk/nmk004_driver.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_Nmk004Render60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  if (!mirl_test::WriteZip(user.file("nmkbench.zip"), {{"irom.bin", nmktest::Nmk004Program()}})) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "nmk";
  entry.driverType = "nmk004";
  entry.archive = "nmkbench";
  entry.roms = {{"irom", 0, 0, "irom.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return Nmk004Driver::Create(e); }, nmktest::kToneCode);
}
BENCHMARK(BM_Nmk004Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

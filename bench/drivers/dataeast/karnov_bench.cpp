// The Karnov fixture title rendering 60 s of output with its YM2203 tone
// (and the YM3526 running), reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/dataeast/karnov_driver.h"
#include "tests/drivers/dataeast/karnov_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_KarnovRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  std::vector<mirl_test::Member> board;
  board.push_back({"sound.bin", karnovtest::KarnovProgram()});
  if (!mirl_test::WriteZip(user.file("karnovbench.zip"), board)) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "dataeast";
  entry.driverType = "karnov";
  entry.archive = "karnovbench";
  entry.roms = {{"code", 0, 0, "sound.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return KarnovDriver::Create(e); }, karnovtest::kToneCode);
}
BENCHMARK(BM_KarnovRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

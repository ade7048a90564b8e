// The Fire Shark fixture title rendering 60 s of its YM3812 tone, reported
// as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/toaplan/toaplan1_driver.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_FireSharkRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  std::vector<mirl_test::Member> board;
  board.push_back({"sound.bin", toaplantest::FireSharkProgram()});
  if (!mirl_test::WriteZip(user.file("fireshrkbench.zip"), board)) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "toaplan";
  entry.driverType = "fireshrk";
  entry.archive = "fireshrkbench";
  entry.roms = {{"code", 0, 0, "sound.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return Toaplan1Driver::Create(e); }, toaplantest::kToneCode);
}
BENCHMARK(BM_FireSharkRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

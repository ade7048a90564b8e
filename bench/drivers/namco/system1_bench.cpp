// The Namco System 1 fixture title rendering 60 s of output: the 6809 taking
// its IRQ and FIRQ while the YM2151 tone sounds, reported as a multiple of
// real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/namco/system1_driver.h"
#include "tests/drivers/namco/namco_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_System1Render60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  const std::vector<mirl_test::Member> board = {{"code.bin", namcotest::System1Program(true)}};
  if (!mirl_test::WriteZip(user.file("s1bench.zip"), board)) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "namco";
  entry.driverType = "system1";
  entry.archive = "s1bench";
  entry.roms = {{"code", 0, 0, "code.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return System1Driver::Create(e); }, namcotest::kSystem1ToneCode);
}
BENCHMARK(BM_System1Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

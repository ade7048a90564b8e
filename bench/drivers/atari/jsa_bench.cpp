// The JSA-1 fixture title rendering 60 s of output with the YM2151, the
// POKEY and the TMS5220 sounding, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/atari/jsa_driver.h"
#include "tests/drivers/atari/jsa_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_Jsa1Render60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  std::vector<mirl_test::Member> board;
  board.push_back({"code.bin", jsatest::AllChipsProgram()});
  if (!mirl_test::WriteZip(user.file("jsabench.zip"), board)) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "atari";
  entry.driverType = "jsa1";
  entry.archive = "jsabench";
  entry.roms = {{"code", 0, 0, "code.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return AtraiJsaDriver::Create(e); }, jsatest::kToneCode);
}
BENCHMARK(BM_Jsa1Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

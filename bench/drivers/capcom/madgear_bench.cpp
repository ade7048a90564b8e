// The Mad Gear fixture title rendering 60 s of output with both YM2203 and
// the MSM6295 sounding, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/capcom/madgear_driver.h"
#include "tests/drivers/capcom/madgear_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_MadGearRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  std::vector<mirl_test::Member> board;
  board.push_back({"sound.bin", madgeartest::AllChipsProgram()});
  board.push_back({"pcm.bin", madgeartest::PhraseRom()});
  if (!mirl_test::WriteZip(user.file("mgbench.zip"), board)) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "capcom";
  entry.driverType = "madgear";
  entry.archive = "mgbench";
  entry.roms = {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "pcm.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return MadGearDriver::Create(e); }, madgeartest::kAllChipsCode);
}
BENCHMARK(BM_MadGearRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

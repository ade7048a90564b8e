// The Model 2A fixture title: its 68000 program polling the SCSP's MIDI
// input while one slot plays a looped square wave from sound RAM; 60 s as a
// multiple of real time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/sega/sega_model2a_driver.h"
#include "tests/drivers/sega/model_scsp_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_Model2ARender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  if (!mirl_test::WriteZip(user.file("model2abench.zip"), {{"prog.bin", scsptest_board::Program()}})) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "sega";
  entry.driverType = "model2a";
  entry.archive = "model2abench";
  entry.roms = {{"code", scsptest_board::kRomOffset, 0, "prog.bin"}};
  mirl_bench::RenderBoard60s(state, entry, [](ssDriverConfig* e) { return Model2ADriver::Create(e); }, 5);
}
BENCHMARK(BM_Model2ARender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The Super Burger Time test program (the HuC6280 stepped one instruction at
// a time for its on-chip timer, the YM2151 tone and the timer interrupt
// ticking) rendering 60 s of output, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/dataeast/decohu6280_driver.h"
#include "tests/drivers/dataeast/decohu6280_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_DecoHu6280Render60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  if (!mirl_test::WriteZip(user.root() + "/supbtime.zip", {{"sound.bin", decohutest::Program(3)}})) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "dataeast";
  entry.driverType = "supbtime";
  entry.archive = "supbtime";
  entry.roms.push_back({"code", 0, 0, "sound.bin"});
  mirl_bench::RenderBoard60s(state, entry, [](ssDriverConfig* e) { return DecoHu6280Driver::Create(e); },
                             decohutest::kToneCode);
}
BENCHMARK(BM_DecoHu6280Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

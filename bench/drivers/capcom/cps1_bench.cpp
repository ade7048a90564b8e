// The CPS-1 demo title rendering 60 s of output (YM2151 tone and MSM6295
// phrase playing), reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/capcom/cps1_driver.h"
#include "tests/support/user_setup.h"
#include "titles/driver_config.h"

namespace {

void BM_Cps1Render60s(benchmark::State& state) {
  // The demo archive's folder is the data directory of the ini.
  mirl_test::UserSetup user;
  user.Config("data_dir", std::string(MIRL_FIXTURES_DIR) + "/cps1").UseAsProfile();
  ssDriverConfig entry;
  entry.driver = "capcom";
  entry.driverType = "cps1";
  entry.archive = "cps1demo";
  entry.roms = {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "phrases.bin"}};
  bool phrase = false;
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return Cps1Driver::Create(e); }, 0x10,
      [&phrase](ssSoundDriver* driver, double seconds_left) {
        // The phrase starts after the first second of every run.
        if (seconds_left >= 59.0) {
          phrase = false;
        } else if (!phrase) {
          driver->Play(0x11);
          phrase = true;
        }
      });
}
BENCHMARK(BM_Cps1Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

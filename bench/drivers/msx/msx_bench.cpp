// The MSX machine's test program rendering 60 s of output with the SCC+
// cartridge and the YM2413 fitted: the PSG tone from the start, the YM2413
// tone from the second second on, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/msx/msx_driver.h"
#include "tests/drivers/msx/msx_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_MsxRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  if (!mirl_test::WriteZip(user.file("msxtone.zip"), {{"tone.bin", msxtest::ToneProgram()}})) {
    state.SkipWithError("the archive was not written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "msx";
  entry.driverType = "generic";
  entry.archive = "msxtone";
  entry.roms = {{"code", msxtest::kInitPc, 0, "tone.bin"}};
  entry.SetOption("use_scc", 2);
  entry.SetOption("use_opll", 1);
  bool fm = false;
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return MsxDriver::Create(e); }, msxtest::kPsgPeriod,
      [&fm](ssSoundDriver* driver, double seconds_left) {
        if (seconds_left >= 59.0) {
          fm = false;
        } else if (!fm) {
          driver->Play(msxtest::kFmCode);
          fm = true;
        }
      });
}
BENCHMARK(BM_MsxRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The MSX machine's test program rendering 60 s of output with the SCC+
// cartridge and the YM2413 fitted: the PSG tone from the start, the YM2413
// tone from the second second on, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/msx/msx_driver.h"
#include "tests/drivers/msx/msx_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_MsxRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("msx", "generic", "msxtone", {{"tone.bin", msxtest::ToneProgram()}},
                                 {{"code", msxtest::kInitPc, 0, "tone.bin"}});
  title.Option("use_scc", 2).Option("use_opll", 1);
  bool fm = false;
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return MsxDriver::Create(e); }, msxtest::kPsgPeriod,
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

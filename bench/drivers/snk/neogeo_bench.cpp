// The Neo Geo fixture cartridge rendering 60 s of output with an FM tone,
// an ADPCM-A sample and an ADPCM-B sample playing, reported as a multiple of
// real time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/snk/neogeo_driver.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_NeoGeoRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title(
      "neogeo", "generic", "ngbench",
      {{"m1.bin", neogeotest::Program(true)}, {"v1.bin", neogeotest::AdpcmARom()}, {"v2.bin", neogeotest::AdpcmBRom()}},
      {{"code", 0, 0, "m1.bin"}, {"adpcma", 0, 0, "v1.bin"}, {"adpcmb", 0, 0, "v2.bin"}});
  title.Option("adpcmb_size", 0x1100);
  bool again = false;
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return NeoGeoDriver::Create(e); }, neogeotest::kToneCode,
      [&again](ssSoundDriver* driver, double seconds_left) {
        // The samples are short: every second the code keys them again.
        const bool half = static_cast<int>(seconds_left) % 2 == 0;
        if (half != again) {
          again = half;
          driver->Play(neogeotest::kToneCode);
        }
      });
}
BENCHMARK(BM_NeoGeoRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

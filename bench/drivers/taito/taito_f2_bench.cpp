// The F2-system fixture title rendering 60 s of output with the YM2610's FM
// tone, ADPCM-A and ADPCM-B sines sounding (the code played again every half
// second to keep the samples going), reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/taito/taito_driver.h"
#include "tests/drivers/taito/taito_opnb_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_TaitoF2Render60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title(
      "taito", "f2system", "f2bench",
      {{"sound.bin", taitotest::NmiProgram()}, {"a.bin", neogeotest::AdpcmARom()}, {"b.bin", neogeotest::AdpcmBRom()}},
      {{"code", 0, 0, "sound.bin"}, {"adpcma", 0, 0, "a.bin"}, {"adpcmb", 0, 0, "b.bin"}});
  double last_half = -1;
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return TaitoDriver::Create(e); }, taitotest::kAllCode,
      [&last_half](ssSoundDriver* driver, double seconds_left) {
        const double half = std::floor(seconds_left * 2);
        if (last_half >= 0 && half != last_half) driver->Play(taitotest::kAllCode);
        last_half = seconds_left >= 59.9 ? -1 : half;
      });
}
BENCHMARK(BM_TaitoF2Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The System 16A fixture title: 60 s of the YM2151 tone with the 8039
// streaming the sample ROM to its DAC, as a multiple of real time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/sega/sega_s16a_driver.h"
#include "tests/drivers/sega/s16a_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_SegaS16ARender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("sega", "system16a", "s16abench", s16atest::Members(),
                                 {{"code", 0, 0, "main.bin"}, {"sub", 0, 0, "sub.bin"}, {"adpcm", 0, 0, "adpcm.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return SegaS16ADriver::Create(e); }, s16atest::kToneCode);
}
BENCHMARK(BM_SegaS16ARender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

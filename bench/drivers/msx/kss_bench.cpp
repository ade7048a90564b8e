// The KSS player rendering 60 s of a hand-made file with the SCC and the
// FM-PAC (YM2413) both sounding and the play routine called at 60 Hz,
// reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/msx/kss_driver.h"
#include "tests/drivers/msx/kss_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_KssSccFmPac60s(benchmark::State& state) {
  ksstest::Header header;
  header.init = ksstest::kBothInit;
  header.flags = KssHeader::kFlagFm;
  mirl_bench::FixtureTitle title("msx", "kss", "kssbench",
                                 {{"song.kss", ksstest::File(header, ksstest::ToneProgram())}},
                                 {{"code", 0, 0, "song.kss"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return KssDriver::Create(e); }, 0);
}
BENCHMARK(BM_KssSccFmPac60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The Twin16 fixture title rendering 60 s of output with the YM2151, the
// 007232 and the uPD7759 sounding, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/konami/twin16_driver.h"
#include "sound/chips/upd7759.h"
#include "tests/drivers/konami/twin16_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_Twin16Render60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title(
      "konami", "twin16", "t16bench",
      {{"sound.bin", twin16test::Program()}, {"pcm.bin", twin16test::PcmRom()}, {"upd.bin", twin16test::UpdRom()}},
      {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "pcm.bin"}, {"pcm2", 0, 0, "upd.bin"}});
  // The uPD7759 sample ends after some seconds: the program starts it again.
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return Twin16Driver::Create(e); }, twin16test::kAllChipsCode,
      [](ssSoundDriver* driver, double) {
        auto* d = static_cast<Twin16Driver*>(driver);
        if (d->GetUpd(0)->ReadBusy()) d->Play(twin16test::kAllChipsCode);
      });
}
BENCHMARK(BM_Twin16Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

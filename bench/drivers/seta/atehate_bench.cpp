// The atehate board on its synthetic program with every X1-010 voice keyed:
// the 68000 running the patched program under its vertical blank and the
// chip's sixteen PCM voices. 60 s as a multiple of real time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/seta/seta_x1_driver.h"
#include "sound/chips/x1_010.h"
#include "tests/drivers/seta/atehate_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_AtehateRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title(
      "athena", "atehate", "atehate", setatest::AtehateMembers(ssX1_010::kVoices),
      {{"code", 0, 0, "ate_even.bin"}, {"code", 1, 0, "ate_odd.bin"}, {"pcm", 0, 0, "ate_pcm.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return SetaX1Driver::Create(e); }, 0x1FF);
}
BENCHMARK(BM_AtehateRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The Gun Bird board on its NMI program with the YM2610 tone keyed: the Z80
// and the YM2610's FM, SSG and ADPCM engine. 60 s as a multiple of real
// time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/psikyo/psikyo_driver.h"
#include "tests/drivers/psikyo/psikyo_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_PsikyoGunbirdRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("psikyo", "gunbird", "gunbench", {{"snd.bin", psikyotest::GunbirdProgram()}},
                                 {{"code", 0, 0, "snd.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return PsikyoDriver::Create(e); }, 0x100 | psikyotest::kToneCode);
}
BENCHMARK(BM_PsikyoGunbirdRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

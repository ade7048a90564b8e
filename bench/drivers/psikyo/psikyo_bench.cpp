// The Gun Bird board on its NMI program with the YM2610 tone keyed: the Z80
// and the YM2610's FM, SSG and ADPCM engine. 60 s as a multiple of real
// time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/psikyo/psikyo_driver.h"
#include "tests/drivers/psikyo/psikyo_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_PsikyoGunbirdRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  if (!mirl_test::WriteZip(user.file("gunbench.zip"), {{"snd.bin", psikyotest::GunbirdProgram()}})) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "psikyo";
  entry.driverType = "gunbird";
  entry.archive = "gunbench";
  entry.roms = {{"code", 0, 0, "snd.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return PsikyoDriver::Create(e); }, 0x100 | psikyotest::kToneCode);
}
BENCHMARK(BM_PsikyoGunbirdRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

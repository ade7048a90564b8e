// The Gemini Wing fixture rendering 60 s of its YM3812 tone, and the Tecmo
// System fixture 60 s of its YMF262 tone with the YMZ280B square, reported
// as multiples of real time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/tecmo/gemini_driver.h"
#include "drivers/tecmo/tecmosys_driver.h"
#include "tests/drivers/tecmo/tecmo_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

bool WriteFixture(mirl_test::UserSetup& user, const std::string& name,
                  const std::vector<mirl_test::Member>& members) {
  user.Config("data_dir", user.root()).UseAsProfile();
  return mirl_test::WriteZip(user.file(name + ".zip"), members);
}

void BM_GeminiRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  if (!WriteFixture(user, "geminibench", {{"sound.bin", tecmotest::GeminiProgram()}})) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "tecmo";
  entry.driverType = "gemini";
  entry.archive = "geminibench";
  entry.roms = {{"code", 0, 0, "sound.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return GeminiDriver::Create(e); }, tecmotest::kToneCode);
}
BENCHMARK(BM_GeminiRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TecmoSysRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  if (!WriteFixture(user, "tecmosysbench",
                    {{"sound.bin", tecmotest::TecmoSysProgram()}, {"ymz.bin", boardtest::Ymz280bSquarePcm()}})) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "tecmo";
  entry.driverType = "tecmosys";
  entry.archive = "tecmosysbench";
  entry.roms = {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "ymz.bin"}};
  bool ymz_keyed = false;
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return TecmoSysDriver::Create(e); }, tecmotest::kToneCode,
      [&ymz_keyed](ssSoundDriver* d, double left) {
        if (left < 59.0 && !ymz_keyed) {
          d->Play(tecmotest::kYmzCode);
          ymz_keyed = true;
        }
        if (left > 59.0) ymz_keyed = false;
      });
}
BENCHMARK(BM_TecmoSysRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

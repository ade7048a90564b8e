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
#include "titles/driver_config.h"

namespace {

void BM_GeminiRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("tecmo", "gemini", "geminibench", {{"sound.bin", tecmotest::GeminiProgram()}},
                                 {{"code", 0, 0, "sound.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return GeminiDriver::Create(e); }, tecmotest::kToneCode);
}
BENCHMARK(BM_GeminiRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TecmoSysRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title(
      "tecmo", "tecmosys", "tecmosysbench",
      {{"sound.bin", tecmotest::TecmoSysProgram()}, {"ymz.bin", boardtest::Ymz280bSquarePcm()}},
      {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "ymz.bin"}});
  bool ymz_keyed = false;
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return TecmoSysDriver::Create(e); }, tecmotest::kToneCode,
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

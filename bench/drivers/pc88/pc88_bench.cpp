// The "pc88"/"opna" fixture title (the tests' Z80 program keying a YM2608
// tone, with the vertical-retrace and 1/600 s clock interrupts on besides
// the FM timer) rendering 60 s of output, reported as a multiple of real
// time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/pc88/pc88_driver.h"
#include "tests/drivers/pc88/pc88_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_Pc88OpnaRender60s(benchmark::State& state) {
  // Ports 0xE6 bits 0 and 1: the clock and retrace levels enabled.
  mirl_bench::FixtureTitle title("pc88", "opna", "pc88bench",
                                 {{"prog.bin", pc88test::Pc88Program(0xC0, 0x03)}, {"tone.bin", pc88test::ToneSong()}},
                                 {{"code", 0, 0, "prog.bin"}, {"bgm", 1, 0, "tone.bin"}});
  title.Option("use_rtc", 1).Option("use_vrtc", 1);
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return PC88Driver::Create(e); }, 0x01);
}
BENCHMARK(BM_Pc88OpnaRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The CPS-1 QSound fixture title rendering 60 s of output with the Z80 run
// once per output sample inside the chip's Render, reported as a multiple of
// real time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/capcom/cps1qsound_driver.h"
#include "tests/drivers/capcom/qsound_fixture.h"
#include "tests/support/qsound_rom.h"
#include "titles/driver_config.h"

namespace {

void BM_Cps1QSoundRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("capcom", "cps1qs", "cps1qsbench",
                                 {{"prog.bin", qsboard::PollingProgram()}, {"pcm.bin", qsboard::SineRom()}},
                                 {{"code", 0, 0, "prog.bin"}, {"pcm", 0, 0, "pcm.bin"}});
  title.Archive("qsound", {qsoundtest::DspMember()});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return Cps1QSoundDriver::Create(e); }, qsboard::kToneCode);
}
BENCHMARK(BM_Cps1QSoundRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

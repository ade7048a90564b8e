// The FG-3 board on its mailbox program with all 24 wavetable slots of the
// YMF278B keyed on the sine wave: the Z80 polling the mailbox and the OPL4's
// wavetable and FM parts. 60 s as a multiple of real time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/fuuki/fuuki_fg3_driver.h"
#include "sound/fm/ymf278b.h"
#include "tests/drivers/fuuki/fuuki_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_FuukiFg3Render60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title(
      "fuuki", "fg3", "fg3bench",
      {{"snd.bin", fuukitest::Fg3MailboxProgram(ssYMF278B::kChannels)}, {"wave.bin", fuukitest::SineWaveRom()}},
      {{"code", 0, 0, "snd.bin"}, {"pcm", 0, 0, "wave.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return FuukiFg3Driver::Create(e); }, fuukitest::kToneCode);
}
BENCHMARK(BM_FuukiFg3Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

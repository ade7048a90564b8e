// The FG-3 board on its mailbox program with all 24 wavetable slots of the
// YMF278B keyed on the sine wave: the Z80 polling the mailbox and the OPL4's
// wavetable and FM parts. 60 s as a multiple of real time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/fuuki/fuuki_fg3_driver.h"
#include "sound/fm/ymf278b.h"
#include "tests/drivers/fuuki/fuuki_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_FuukiFg3Render60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  if (!mirl_test::WriteZip(user.file("fg3bench.zip"),
                           {{"snd.bin", fuukitest::Fg3MailboxProgram(ssYMF278B::kChannels)},
                            {"wave.bin", fuukitest::SineWaveRom()}})) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "fuuki";
  entry.driverType = "fg3";
  entry.archive = "fg3bench";
  entry.roms = {{"code", 0, 0, "snd.bin"}, {"pcm", 0, 0, "wave.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return FuukiFg3Driver::Create(e); }, fuukitest::kToneCode);
}
BENCHMARK(BM_FuukiFg3Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

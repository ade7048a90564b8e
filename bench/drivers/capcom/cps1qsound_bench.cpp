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
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_Cps1QSoundRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  const std::vector<mirl_test::Member> dsp = {qsoundtest::DspMember()};
  std::vector<mirl_test::Member> board;
  board.push_back({"prog.bin", qsboard::PollingProgram()});
  board.push_back({"pcm.bin", qsboard::SineRom()});
  if (!mirl_test::WriteZip(user.file("qsound.zip"), dsp) || !mirl_test::WriteZip(user.file("cps1qsbench.zip"), board)) {
    state.SkipWithError("the fixture archives could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "capcom";
  entry.driverType = "cps1qs";
  entry.archive = "cps1qsbench";
  entry.roms = {{"code", 0, 0, "prog.bin"}, {"pcm", 0, 0, "pcm.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return Cps1QSoundDriver::Create(e); }, qsboard::kToneCode);
}
BENCHMARK(BM_Cps1QSoundRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

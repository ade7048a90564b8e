// The Twin16 fixture title rendering 60 s of output with the YM2151, the
// 007232 and the uPD7759 sounding, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/konami/twin16_driver.h"
#include "sound/chips/upd7759.h"
#include "tests/drivers/konami/twin16_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_Twin16Render60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  std::vector<mirl_test::Member> board;
  board.push_back({"sound.bin", twin16test::Program()});
  board.push_back({"pcm.bin", twin16test::PcmRom()});
  board.push_back({"upd.bin", twin16test::UpdRom()});
  if (!mirl_test::WriteZip(user.file("t16bench.zip"), board)) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "konami";
  entry.driverType = "twin16";
  entry.archive = "t16bench";
  entry.roms = {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "pcm.bin"}, {"pcm2", 0, 0, "upd.bin"}};
  // The uPD7759 sample ends after some seconds: the program starts it again.
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return Twin16Driver::Create(e); }, twin16test::kAllChipsCode,
      [](ssSoundDriver* driver, double) {
        auto* d = static_cast<Twin16Driver*>(driver);
        if (d->GetUpd(0)->ReadBusy()) d->Play(twin16test::kAllChipsCode);
      });
}
BENCHMARK(BM_Twin16Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

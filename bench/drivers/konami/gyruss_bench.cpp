// The Gyruss board rendering 60 s with an AY tone and the Z80 handing a
// command to the 8039 every few thousand cycles, under the eight-sample
// pacing timer: two processors and two slot switches per step.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/konami/gyruss_driver.h"
#include "tests/drivers/konami/gyruss_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_GyrussRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  std::vector<mirl_test::Member> board;
  board.push_back({"z80.bin", gyrusstest::GyrussBenchZ80Program()});
  board.push_back({"sub.bin", gyrusstest::GyrussSubProgram()});
  if (!mirl_test::WriteZip(user.file("gyrbench.zip"), board)) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "konami";
  entry.driverType = "gyruss";
  entry.archive = "gyrbench";
  entry.roms = {{"code", 0, 0, "z80.bin"}, {"sub", 0, 0, "sub.bin"}};
  mirl_bench::RenderBoard60s(state, entry, [](ssDriverConfig* e) { return GyrussDriver::Create(e); }, 0);
}
BENCHMARK(BM_GyrussRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

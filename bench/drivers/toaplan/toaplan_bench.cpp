// The Fire Shark and TP-board fixture titles rendering 60 s of their tones
// (the YM3812 on the Z180, the YM2151 on the V25), reported as a multiple
// of real time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/toaplan/toaplan1_driver.h"
#include "drivers/toaplan/toaplan_tp_driver.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

bool WriteFixture(mirl_test::UserSetup& user, const std::string& archive, const std::string& member,
                  const std::vector<uint8_t>& bytes) {
  user.Config("data_dir", user.root()).UseAsProfile();
  std::vector<mirl_test::Member> board;
  board.push_back({member, bytes});
  return mirl_test::WriteZip(user.file(archive + ".zip"), board);
}

void BM_FireSharkRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  if (!WriteFixture(user, "fireshrkbench", "sound.bin", toaplantest::FireSharkProgram())) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "toaplan";
  entry.driverType = "fireshrk";
  entry.archive = "fireshrkbench";
  entry.roms = {{"code", 0, 0, "sound.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return Toaplan1Driver::Create(e); }, toaplantest::kToneCode);
}
BENCHMARK(BM_FireSharkRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

// Board 0: the V25 with its on-chip timers on the emulated-time service.
void BM_ToaplanTPV25Render60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  if (!WriteFixture(user, "tpbench", "code.bin", toaplantest::Board0Program())) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.SetOption("subtype", 0);
  entry.driver = "toaplan";
  entry.driverType = std::string("tp");
  entry.archive = "tpbench";
  entry.roms = {{"code", 0, 0, "code.bin"}};
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return ToaplanTPDriver::Create(e); }, 0x10);
}
BENCHMARK(BM_ToaplanTPV25Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

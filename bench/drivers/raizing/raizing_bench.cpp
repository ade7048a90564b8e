// Mahou Daisakusen's Play: each code first runs the board's stop sequence,
// 12,000,000 Z80 cycles at once under the driver's lock, so a code's
// latency is this figure.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/sound_task.h"
#include "drivers/raizing/raizing_driver.h"
#include "tests/drivers/raizing/raizing_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_MahouPlay(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  if (!mirl_test::WriteZip(user.file("mahoubench.zip"), {{"code.bin", raizingtest::MahouProgram()}})) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "raizing";
  entry.driverType = "mahou";
  entry.archive = "mahoubench";
  entry.roms = {{"code", 0, 0, "code.bin"}};
  ssSoundTask::DestroyInstance();
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (!task.ChangeDriver([&] { return RaizingDriver::Create(&entry); }, &entry)) {
    state.SkipWithError("the title did not open");
    return;
  }
  ssSoundDriver* driver = task.GetDriver();
  for (auto _ : state) benchmark::DoNotOptimize(driver->Play(raizingtest::kToneCode));
  task.ChangeDriver(nullptr, nullptr);
  ssSoundTask::DestroyInstance();
}
BENCHMARK(BM_MahouPlay)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The Taito F3 test title (a 68000 reading the shared-RAM queue and keying
// an ES5505 voice, with the ES5510 running every chip sample): 60 s of
// output as a multiple of real time, and the time Open takes with its four
// boot runs of 32,000,000 cycles.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/board_render.h"
#include "drivers/taito/taito_f3_driver.h"
#include "tests/drivers/taito/taito_f3_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

bool MakeEntry(mirl_test::UserSetup& user, ssDriverConfig& entry) {
  user.Config("data_dir", user.root()).UseAsProfile();
  if (!mirl_test::WriteZip(user.root() + "/f3bench.zip", f3test::Members())) return false;
  entry.driver = "taito";
  entry.driverType = "f3system";
  entry.archive = "f3bench";
  for (const boardtest::Rom& r : f3test::Items()) entry.roms.push_back({r.region, r.offset, 0, r.file});
  return true;
}

void BM_TaitoF3Render60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  ssDriverConfig entry;
  if (!MakeEntry(user, entry)) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  mirl_bench::RenderBoard60s(state, entry, [](ssDriverConfig* e) { return TaitoF3Driver::Create(e); }, 5);
}
BENCHMARK(BM_TaitoF3Render60s)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TaitoF3Open(benchmark::State& state) {
  mirl_test::UserSetup user;
  ssDriverConfig entry;
  if (!MakeEntry(user, entry)) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    ssSoundTask::DestroyInstance();
    ssSoundTask& task = ssSoundTask::GetInstance();
    state.ResumeTiming();
    if (!task.ChangeDriver([&] { return TaitoF3Driver::Create(&entry); }, &entry)) {
      state.SkipWithError("the title did not open");
      break;
    }
    state.PauseTiming();
    task.ChangeDriver(nullptr, nullptr);
    state.ResumeTiming();
  }
  ssSoundTask::DestroyInstance();
}
BENCHMARK(BM_TaitoF3Open)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The Mega System 1 test title (a 68000 polling the latch, the YM2151 tone
// and an MSM6295 phrase) rendering 60 s of output, reported as a multiple
// of real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <string>

#include "core/sound_task.h"
#include "drivers/jaleco/megasys1_driver.h"
#include "tests/drivers/jaleco/jaleco_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_Megasys1Render60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  constexpr size_t kHalf = 0x10000;
  if (!mirl_test::WriteZip(user.root() + "/ms1bench.zip",
                           jalecotest::Members(jalecotest::Program(0x40000), kHalf))) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "jaleco";
  entry.driverType = "megasys1";
  entry.archive = "ms1bench";
  for (const boardtest::Rom& r : jalecotest::Items(kHalf)) entry.roms.push_back({r.region, r.offset, 0, r.file});
  constexpr double kSeconds = 60.0;
  double rendered = 0, spent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ssSoundTask::DestroyInstance();
    ssSoundTask& task = ssSoundTask::GetInstance();
    if (!task.ChangeDriver([&entry] { return Megasys1Driver::Create(&entry); }, &entry)) {
      state.SkipWithError("the fixture did not open");
      break;
    }
    ssSoundDriver* driver = task.GetDriver();
    const int rate = task.GetSettings().effective_sampling_rate();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    driver->Play(0x10);
    unsigned left = static_cast<unsigned>(kSeconds * rate);
    while (left > 0) {
      const unsigned n = left < 1411 ? left : 1411;
      std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
      task.Generate(n);
      benchmark::DoNotOptimize(task.GetMixBuffer()[0]);
      left -= n;
    }
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rendered += kSeconds;
    state.PauseTiming();
    task.ChangeDriver(nullptr, nullptr);
    state.ResumeTiming();
  }
  if (spent > 0) state.counters["x_realtime"] = rendered / spent;
  ssSoundTask::DestroyInstance();
}
BENCHMARK(BM_Megasys1Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

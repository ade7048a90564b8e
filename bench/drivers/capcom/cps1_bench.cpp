// The CPS-1 demo title rendering 60 s of output (YM2151 tone and MSM6295
// phrase playing), reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <string>

#include "core/sound_task.h"
#include "drivers/capcom/cps1_driver.h"
#include "tests/support/user_setup.h"
#include "titles/driver_config.h"

namespace {

void BM_Cps1Render60s(benchmark::State& state) {
  // The demo archive's folder is the data directory of the ini.
  mirl_test::UserSetup user;
  user.Config("data_dir", std::string(MIRL_FIXTURES_DIR) + "/cps1").UseAsProfile();
  ssDriverConfig entry;
  entry.driver = "capcom";
  entry.driverType = "cps1";
  entry.archive = "cps1demo";
  entry.roms = {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "phrases.bin"}};
  constexpr double kSeconds = 60.0;
  double rendered = 0, spent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ssSoundTask::DestroyInstance();
    ssSoundTask& task = ssSoundTask::GetInstance();
    if (!task.ChangeDriver([&entry] { return Cps1Driver::Create(&entry); }, &entry)) {
      state.SkipWithError("the demo archive did not open");
      break;
    }
    ssSoundDriver* driver = task.GetDriver();
    const int rate = task.GetSettings().effective_sampling_rate();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    driver->Play(0x10);
    unsigned left = static_cast<unsigned>(kSeconds * rate);
    bool phrase = false;
    while (left > 0) {
      const unsigned n = left < 1411 ? left : 1411;
      std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
      task.Generate(n);
      benchmark::DoNotOptimize(task.GetMixBuffer()[0]);
      left -= n;
      if (!phrase && left < static_cast<unsigned>((kSeconds - 1) * rate)) {
        driver->Play(0x11);
        phrase = true;
      }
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
BENCHMARK(BM_Cps1Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

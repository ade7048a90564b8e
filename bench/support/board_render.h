// What the board benchmarks share: a title entry opened through the sound
// task, a code played, and 60 s of output rendered in 1411-frame slices,
// reported as a multiple of real time.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <mutex>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "titles/driver_config.h"

namespace mirl_bench {

// `create` makes the board for `entry`; `on_slice(driver, seconds_left)`
// runs after every slice (e.g. to play a second code part-way).
inline void RenderBoard60s(benchmark::State& state, ssDriverConfig& entry,
                           const std::function<ssSoundDriver*(ssDriverConfig*)>& create, int code,
                           const std::function<void(ssSoundDriver*, double)>& on_slice = {}) {
  constexpr double kSeconds = 60.0;
  double rendered = 0, spent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ssSoundTask::DestroyInstance();
    ssSoundTask& task = ssSoundTask::GetInstance();
    if (!task.ChangeDriver([&] { return create(&entry); }, &entry)) {
      state.SkipWithError("the title did not open");
      break;
    }
    ssSoundDriver* driver = task.GetDriver();
    const int rate = task.GetSettings().effective_sampling_rate();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    driver->Play(code);
    unsigned left = static_cast<unsigned>(kSeconds * rate);
    while (left > 0) {
      const unsigned n = left < 1411 ? left : 1411;
      std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
      task.Generate(n);
      benchmark::DoNotOptimize(task.GetMixBuffer()[0]);
      left -= n;
      if (on_slice) on_slice(driver, static_cast<double>(left) / rate);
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

}  // namespace mirl_bench

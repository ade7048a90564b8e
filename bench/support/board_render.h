// What the board benchmarks share: a title entry opened through the sound
// task, a code played, and its output (60 s by default) rendered in 1411-frame slices,
// reported as a multiple of real time.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <functional>
#include <mutex>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "titles/driver_config.h"

namespace mirl_bench {

// Processor time of the calling thread, in seconds.
inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// `create` makes the board for `entry`; `seconds` of output are rendered per
// iteration; `on_slice(driver, seconds_left)` runs after every slice (e.g. to
// play a second code part-way). The multiple of real time goes out as
// x_realtime (wall) and, when `cpu_counter`, x_realtime_cpu (the rendering
// thread's processor time).
inline void RenderBoard(benchmark::State& state, ssDriverConfig& entry,
                        const std::function<ssSoundDriver*(ssDriverConfig*)>& create, int code, double seconds,
                        const std::function<void(ssSoundDriver*, double)>& on_slice = {}, bool cpu_counter = false) {
  double rendered = 0, spent = 0, cpu = 0;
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
    const double cpu_start = ThreadCpuSeconds();
    driver->Play(code);
    unsigned left = static_cast<unsigned>(seconds * rate);
    while (left > 0) {
      const unsigned n = left < 1411 ? left : 1411;
      std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
      task.Generate(n);
      benchmark::DoNotOptimize(task.GetMixBuffer()[0]);
      left -= n;
      if (on_slice) on_slice(driver, static_cast<double>(left) / rate);
    }
    cpu += ThreadCpuSeconds() - cpu_start;
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rendered += seconds;
    state.PauseTiming();
    task.ChangeDriver(nullptr, nullptr);
    state.ResumeTiming();
  }
  if (spent > 0) state.counters["x_realtime"] = rendered / spent;
  if (cpu_counter && cpu > 0) state.counters["x_realtime_cpu"] = rendered / cpu;
  ssSoundTask::DestroyInstance();
}

// The same over 60 s of output.
inline void RenderBoard60s(benchmark::State& state, ssDriverConfig& entry,
                           const std::function<ssSoundDriver*(ssDriverConfig*)>& create, int code,
                           const std::function<void(ssSoundDriver*, double)>& on_slice = {}) {
  RenderBoard(state, entry, create, code, 60.0, on_slice);
}

}  // namespace mirl_bench

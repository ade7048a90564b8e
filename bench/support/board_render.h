// What the board benchmarks share: a fixture title written into a fresh
// user folder, its entry opened through the sound task, a code played, and
// its output (60 s by default) rendered in 1411-frame slices, reported as a
// multiple of real time.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace mirl_bench {

// Processor time of the calling thread, in seconds.
inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A fixture title: a fresh user folder made the player's profile (its ROM
// folder the folder itself), the archive `archive` of `members` written
// into it, and the entry of family `driver` and subtype `type` naming
// `roms` in that archive (none for a board that loads nothing). More
// archives (a shared set) go in with Archive.
class FixtureTitle {
 public:
  FixtureTitle(const std::string& driver, const std::string& type, const std::string& archive,
               const std::vector<mirl_test::Member>& members, std::vector<ssRomEntry> roms) {
    user_.Config("data_dir", user_.root()).UseAsProfile();
    entry.driver = driver;
    entry.driverType = type;
    entry.archive = archive;
    entry.roms = std::move(roms);
    if (!archive.empty()) Archive(archive, members);
  }
  FixtureTitle& Archive(const std::string& name, const std::vector<mirl_test::Member>& members) {
    written_ = mirl_test::WriteZip(user_.file(name + ".zip"), members) && written_;
    return *this;
  }
  FixtureTitle& Option(const std::string& name, int32_t value) {
    entry.SetOption(name, value);
    return *this;
  }
  // Whether every archive was written; when not, `state` skips saying so.
  bool Ready(benchmark::State& state) const {
    if (!written_) state.SkipWithError("the fixture archive could not be written");
    return written_;
  }

  ssDriverConfig entry;

 private:
  mirl_test::UserSetup user_;
  bool written_ = true;
};

// A title opened as a file, as the player opens a rip: `bytes` written as
// `name` into a fresh user folder made the profile, and the file entry of
// family `driver` and subtype `type` naming its path.
class FileTitle {
 public:
  FileTitle(const std::string& driver, const std::string& type, const std::string& name,
            const std::vector<uint8_t>& bytes) {
    user_.UseAsProfile();
    const std::string path = user_.root() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    entry.driver = driver;
    entry.driverType = type;
    entry.archive = path;
  }

  ssDriverConfig entry{true};

 private:
  mirl_test::UserSetup user_;
};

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

// The same for a fixture title, skipped when its archives were not written.
inline void RenderBoard60s(benchmark::State& state, FixtureTitle& title,
                           const std::function<ssSoundDriver*(ssDriverConfig*)>& create, int code,
                           const std::function<void(ssSoundDriver*, double)>& on_slice = {}) {
  if (title.Ready(state)) RenderBoard60s(state, title.entry, create, code, on_slice);
}

// The board of `entry` opened once through a fresh sound task for a
// benchmark that drives it itself; closed, and the task gone, at the end of
// the scope. driver() is null when it did not open (`state` skips then).
class OpenedBoard {
 public:
  OpenedBoard(benchmark::State& state, ssDriverConfig& entry,
              const std::function<ssSoundDriver*(ssDriverConfig*)>& create) {
    ssSoundTask::DestroyInstance();
    ssSoundTask& task = ssSoundTask::GetInstance();
    if (task.ChangeDriver([&] { return create(&entry); }, &entry))
      driver_ = task.GetDriver();
    else
      state.SkipWithError("the board did not open");
  }
  ~OpenedBoard() {
    if (driver_) ssSoundTask::GetInstance().ChangeDriver(nullptr, nullptr);
    ssSoundTask::DestroyInstance();
  }
  OpenedBoard(const OpenedBoard&) = delete;
  OpenedBoard& operator=(const OpenedBoard&) = delete;
  template <typename D = ssSoundDriver>
  D* driver() const {
    return static_cast<D*>(driver_);
  }

 private:
  ssSoundDriver* driver_ = nullptr;
};

// Opens `entry` through a fresh sound task and closes it again, each
// iteration; `timed_from_start` counts the task's making as well.
inline void OpenBoard(benchmark::State& state, ssDriverConfig& entry,
                      const std::function<ssSoundDriver*(ssDriverConfig*)>& create, bool timed_from_start) {
  for (auto _ : state) {
    if (!timed_from_start) state.PauseTiming();
    ssSoundTask::DestroyInstance();
    ssSoundTask& task = ssSoundTask::GetInstance();
    if (!timed_from_start) state.ResumeTiming();
    if (!task.ChangeDriver([&] { return create(&entry); }, &entry)) {
      state.SkipWithError("the title did not open");
      break;
    }
    state.PauseTiming();
    task.ChangeDriver(nullptr, nullptr);
    state.ResumeTiming();
  }
  ssSoundTask::DestroyInstance();
}

}  // namespace mirl_bench

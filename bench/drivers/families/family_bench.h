// What the family render benchmarks share: the user folder whose ini the
// sound task loads, the render loop of mirl-render (1024-frame requests under
// the mixing lock) timed by the process's CPU and by the clock, and the
// figures each board reports.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/sound_task.h"
#include "tests/support/user_setup.h"

namespace familybench {

// Every board renders this long.
inline constexpr double kSeconds = 60.0;
// Boards below this multiple of real time by CPU are listed at the end.
inline constexpr double kTargetSpeed = 500.0;

// The user folder (family_render_bench.cpp): its ini names the folder as
// the data directory, which holds the archive of zero-filled regions and
// the fixture archives.
mirl_test::UserSetup& User();

struct Timing {
  double cpu = 0;   // process CPU seconds
  double wall = 0;  // clock seconds
  uint64_t digest = 0xCBF29CE484222325ull;  // of the mix, with MIRL_BENCH_DIGEST=1
};

// Renders `seconds` of the task's open driver as mirl-render does.
Timing Render(ssSoundTask& task, double seconds);

// One timed round: renders kSeconds of the open driver, adds them to
// `spent` and `rendered`, then closes the driver with the timer paused.
void RenderRound(benchmark::State& state, ssSoundTask& task, Timing& spent, double& rendered);

// The board's counters: x_cpu and x_wall, the multiples of real time; the
// name goes to the closing list when x_cpu is below kTargetSpeed.
void Report(benchmark::State& state, const std::string& name, double rendered, const Timing& spent);

// fixture_render_bench.cpp: one benchmark per family of the family tone
// table (its first row) plus kExtraRows there, or every row with `all`.
void RegisterFixtureRows(bool all);

}  // namespace familybench

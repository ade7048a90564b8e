// The titles of the family tone table rendered for 60 s each: the tests' own
// sound program of the board in its archive, opened from a title-list entry
// as the player opens it (ssSoundTask::OpenDriver), keyed with the row's
// code as mirl-render keys it, then rendered through the sound task. One row
// per family by default (the family's first, plus kExtraRows); every row
// with MIRL_BENCH_ALL_ROWS=1.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bench/drivers/families/family_bench.h"
#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/families/fixture_title.h"
#include "titles/driver_config.h"

namespace familybench {

namespace {

// Rows measured besides their family's first: the boards with the heaviest
// processors and chips.
struct Named {
  const char* family;
  const char* type;
};
constexpr Named kExtraRows[] = {
    {"taito", "zn"}, {"taito", "f3system"}, {"metro", "dokyusei"}, {"konami", "twin16"},
};

bool Extra(const tonetable::Row& r) {
  for (const Named& n : kExtraRows)
    if (std::strcmp(n.family, r.family) == 0 && std::strcmp(n.type, r.type) == 0 && !r.variant[0]) return true;
  return false;
}

void BM_Fixture(benchmark::State& state, const tonetable::Row* row) {
  const std::string name = "BM_Fixture/" + tonetable::RowName(*row);
  Timing spent;
  double rendered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::unique_ptr<tonetable::FixtureTitle> title = tonetable::MakeFixtureTitle(*row, User());
    if (!title) {
      state.SkipWithError("the fixture's archive or entry could not be made");
      break;
    }
    ssSoundTask::DestroyInstance();
    ssSoundTask& task = ssSoundTask::GetInstance();
    if (!task.OpenDriver(title->entry) || !task.GetDriver()) {
      state.SkipWithError("the title does not open");
      break;
    }
    ssSoundDriver* driver = task.GetDriver();
    task.FinishDeferredStart();
    task.ResetPlayTime();
    bool played = false;
    {
      std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
      played = driver->Play(title->code);
    }
    if (!played) {
      state.SkipWithError("the code does not play");
      break;
    }
    state.ResumeTiming();
    RenderRound(state, task, spent, rendered);
  }
  Report(state, name, rendered, spent);
  ssSoundTask::DestroyInstance();
}

}  // namespace

void RegisterFixtureRows(bool all) {
  std::set<std::string> families;
  for (const tonetable::Row& row : tonetable::Rows()) {
    // The SPC row plays the stand-in sound library, which times nothing of
    // ours.
    if (std::strcmp(row.family, "snes") == 0) continue;
    const bool first = families.insert(row.family).second;
    if (!all && !first && !Extra(row)) continue;
    benchmark::RegisterBenchmark(("BM_Fixture/" + tonetable::RowName(row)).c_str(), BM_Fixture, &row)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
}

}  // namespace familybench

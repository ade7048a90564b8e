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
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"
#include "titles/titlelist_reader.h"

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

// The row's title: its archives written into the user's folder (those the
// board reads besides its own are rewritten before each row, as rows may
// share their names), and the entry parsed from the title list a user would
// write. Null when the list does not give one entry.
struct Title {
  ssConfigList entries;
  ssDriverConfig* entry = nullptr;
  int code = 0;
};

std::unique_ptr<Title> MakeTitle(const tonetable::Row& row) {
  boardtest::CatalogueTitle t = row.fixture();
  t.family = row.family;
  t.type = row.type;
  t.archive = "fixture_" + tonetable::RowName(row);
  mirl_test::UserSetup& user = User();
  if (!mirl_test::WriteZip(user.file(t.archive + ".zip"), t.members)) return nullptr;
  for (const auto& [name, members] : t.extra_archives)
    if (!mirl_test::WriteZip(user.file(name + ".zip"), members)) return nullptr;
  auto title = std::make_unique<Title>();
  ssTitleListContext context;
  context.archive_exists = [](const std::string&) { return true; };
  context.show_warning = [](const std::string&) {};
  titlelist_parse_memory(boardtest::CatalogueTitleList(t), "fixture.xml", title->entries, context);
  if (title->entries.size() != 1) return nullptr;
  title->entry = dynamic_cast<ssDriverConfig*>(title->entries[0].get());
  title->code = t.code;
  return title->entry ? std::move(title) : nullptr;
}

void BM_Fixture(benchmark::State& state, const tonetable::Row* row) {
  const std::string name = "BM_Fixture/" + tonetable::RowName(*row);
  Timing spent;
  double rendered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::unique_ptr<Title> title = MakeTitle(*row);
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

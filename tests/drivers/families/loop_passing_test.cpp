// Every title of the family tone table rendered twice through the sound
// task, as mirl-render renders it: with the processors' polling and idle
// loops passed over (cpu_loop::enabled, the default) and with every turn
// run. Passing over a loop must change no sample. The boards that were
// changed so that their loops are passed over (the ZN's MN10200, the F3's
// and Mega System 1's 68000, the Mega Drive's 68000 and Z80) must pass over
// some turns too, or the comparison proves nothing for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "cpu/kit/loop_watch.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/families/fixture_title.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/user_setup.h"

namespace loop_passing_test {
namespace {

// The rendered time of each title, both ways.
constexpr double kSeconds = 0.75;
constexpr unsigned kBlock = 1024;

// Titles whose boards must pass over turns.
constexpr const char* kPassing[] = {"taito_zn", "taito_f3system", "megadrive_aburner", "jaleco_megasys1"};

// The user's folder: its ini names it as the data directory, which holds
// the fixture archives.
mirl_test::UserSetup& User() {
  static mirl_test::UserSetup* user = [] {
    auto* u = new mirl_test::UserSetup;
    u->Config("data_dir", u->root()).UseAsProfile();
    return u;
  }();
  return *user;
}

struct Rendering {
  std::string error;         // empty when the title opened and played
  std::vector<int32_t> mix;  // the 32-bit stereo sums, block after block
  uint64_t passed = 0;       // turns passed over
};

Rendering Render(const tonetable::Row& row, bool pass_over) {
  Rendering out;
  const std::unique_ptr<tonetable::FixtureTitle> title = tonetable::MakeFixtureTitle(row, User());
  if (!title) {
    out.error = "the fixture's archive or entry could not be made";
    return out;
  }
  cpu_loop::enabled = pass_over;
  const uint64_t before = cpu_loop::turns_passed;
  ssSoundTask::DestroyInstance();
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (!task.OpenDriver(title->entry) || !task.GetDriver()) {
    out.error = "the title does not open";
  } else {
    task.FinishDeferredStart();
    task.ResetPlayTime();
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    if (!task.GetDriver()->Play(title->code)) out.error = "the code does not play";
  }
  if (out.error.empty()) {
    uint64_t left = static_cast<uint64_t>(kSeconds * task.GetSettings().effective_sampling_rate());
    while (left > 0) {
      const unsigned n = static_cast<unsigned>(std::min<uint64_t>(left, kBlock));
      std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
      task.Generate(n);
      out.mix.insert(out.mix.end(), task.GetMixBuffer(), task.GetMixBuffer() + 2 * n);
      left -= n;
    }
  }
  ssSoundTask::DestroyInstance();
  out.passed = cpu_loop::turns_passed - before;
  cpu_loop::enabled = true;
  return out;
}

class LoopPassing : public ::testing::TestWithParam<tonetable::Row> {};

TEST_P(LoopPassing, ChangesNoSample) {
  const tonetable::Row& row = GetParam();
  const std::string name = tonetable::RowName(row);
  if (std::strcmp(row.family, "snes") == 0) GTEST_SKIP() << "the SPC player plays a stand-in sound library";
  if (mirl_test::kSanitizedBuild && (name == "taito_zn" || name == "taito_f3system"))
    GTEST_SKIP() << name << "'s DSP renders too slowly in a sanitizer build";
  ssRegisterProgramDrivers();  // another test of the program may have cleared the registry
  const Rendering run = Render(row, false);
  const Rendering passed = Render(row, true);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(passed.error, "");
  EXPECT_EQ(run.passed, 0u);
  ASSERT_EQ(passed.mix.size(), run.mix.size());
  const auto differ = std::mismatch(passed.mix.begin(), passed.mix.end(), run.mix.begin());
  EXPECT_TRUE(differ.first == passed.mix.end())
      << "first different sample at frame " << (differ.first - passed.mix.begin()) / 2 << " of "
      << run.mix.size() / 2;
  if (std::find(std::begin(kPassing), std::end(kPassing), name) != std::end(kPassing)) {
    EXPECT_GT(passed.passed, 0u) << "no turn was passed over";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LoopPassing, ::testing::ValuesIn(tonetable::Rows()),
                         [](const ::testing::TestParamInfo<tonetable::Row>& info) {
                           std::string name = tonetable::RowName(info.param);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace loop_passing_test

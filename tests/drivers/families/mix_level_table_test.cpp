// Every mixing level of every registered driver row, at the values a user
// can type: -1, 0, the row's default, the largest level, one past it and
// 2^31 - 1. Each row's subtype is opened as the record truth test opens it
// (every region a row lists, filled with zeros), once per value with each of
// its levels at that value, and the levels of the chips the driver added to
// the mixer are compared: a value past the range gives the largest level, a
// negative one (where the range starts at 0) silence, and nothing wraps.
// The message log names each clamped option once, and no other.
// Rows that repeat another row's record (the same driver class, regions and
// options, as the Mega Drive's per-title rows do) are opened at their
// defaults only, and must give the levels the first such row gave there: the
// edges are the same code for all of them, and some of these drivers boot
// their program for seconds of emulated time in every Open.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/catalogue.h"
#include "core/message_log.h"
#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/mix_levels.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

constexpr int kSlices = 8;  // the rows are split over this many test cases
constexpr const char* kArchive = "mixprobe";
std::string MemberOf(const std::string& region) { return "region_" + region + ".bin"; }

// The values tried, in this order.
enum Value { kMinusOne, kZero, kDefault, kMax, kPastMax, kInt32Max, kValues };
constexpr const char* kValueNames[kValues] = {"-1", "0", "the default", "the maximum", "the maximum + 1", "2^31 - 1"};

struct MixOption {
  std::string name;
  int32_t def;
  ssMixLevelRange range;
  int32_t value(int v) const {
    switch (v) {
      case kMinusOne: return -1;
      case kZero: return 0;
      case kDefault: return def;
      case kMax: return range.max;
      case kPastMax: return range.max + 1;
      default: return 2147483647;
    }
  }
  bool in_range(int v) const { return value(v) >= range.min && value(v) <= range.max; }
};

// Every level of every output of every chip in the mixer, in order.
using Levels = std::vector<int>;
Levels MixerLevels(ssSoundTask& task) {
  Levels levels;
  for (int n = 0; ssSoundChip* chip = task.GetChip(n); ++n)
    for (int out = 0; out < chip->GetOutputCount(); ++out)
      for (int gain = 0; gain < 4; ++gain) levels.push_back(chip->GetVolume(out, gain));
  return levels;
}

// A title entry that notes the options a driver asks for: a level its row
// lists but its driver never reads is the record test's business.
class AskedConfig : public ssDriverConfig {
 public:
  int32_t GetOption(const std::string& name, int32_t def) const override {
    asked_.insert(name);
    return ssDriverConfig::GetOption(name, def);
  }
  bool Asked(const std::string& name) const { return asked_.count(name) != 0; }

 private:
  mutable std::set<std::string> asked_;
};

struct MixLevelTable : ::testing::TestWithParam<int> {
  mirl_test::UserSetup user;
  std::vector<std::string> log;

  void SetUp() override {
    ssSoundTask::DestroyInstance();
    user.Config("data_dir", user.root()).Config("snesapu_dll", SNESAPU_FAKE_PATH).UseAsProfile();
    ssRegisterProgramDrivers();
    ssSetMessageLog([this](const std::string& text) { log.push_back(text); });
  }
  void TearDown() override {
    ssSetMessageLog(nullptr);
    ssSoundTask::DestroyInstance();
  }

  // A row's record but for its subtype and titles, with the class of the
  // driver it opened.
  static std::string RecordShape(const std::string& family, const ssDriverTypeRecord& row, const char* driver_class) {
    std::string shape = family + '|' + driver_class;
    for (const ssDriverRegionSlot& slot : row.files)
      if (slot.name) shape += std::string("|r:") + slot.name;
    for (const ssDriverOptionSlot& slot : row.options)
      if (slot.name) shape += std::string("|o:") + slot.name + '=' + std::to_string(slot.value);
    return shape;
  }

  static std::set<std::string> AllRegions() {
    std::set<std::string> names;
    for (const auto& [family, rows] : ssDriverRegistry::GetInstance().GetRecords())
      for (const auto& [subtype, row] : rows)
        for (const ssDriverRegionSlot& slot : row->files)
          if (slot.name) names.insert(slot.name);
    return names;
  }
};

TEST_P(MixLevelTable, EveryLevelClampsToItsRangeAndSaysSoOnce) {
  const std::set<std::string> regions = AllRegions();
  std::vector<ZipMember> members;
  for (const std::string& region : regions) members.push_back({MemberOf(region), std::string(0x4000, '\0')});
  ASSERT_TRUE(write_zip(user.file(std::string(kArchive) + ".zip"), members));

  ssSoundTask& task = ssSoundTask::GetInstance();
  int row_index = 0, options_checked = 0;
  std::map<std::string, Levels> first_levels;  // by record shape: the levels at the defaults
  for (const auto& [family, rows] : ssDriverRegistry::GetInstance().GetRecords()) {
    for (const auto& [subtype, row] : rows) {
      if (row_index++ % kSlices != GetParam()) continue;
      std::vector<MixOption> options;
      for (const ssDriverOptionSlot& slot : row->options) {
        ssMixLevelRange range;
        if (slot.name && ssMixLevelRangeOf(slot, &range)) options.push_back({slot.name, int32_t(slot.value), range});
      }
      if (options.empty()) continue;
      SCOPED_TRACE(family + "/" + subtype);
      bool all_from_zero = true;
      for (const MixOption& o : options) {
        EXPECT_GE(o.def, o.range.min) << o.name << ": the row's default lies outside its range";
        EXPECT_LE(o.def, o.range.max) << o.name << ": the row's default lies outside its range";
        all_from_zero = all_from_zero && o.range.min == 0;
      }

      Levels levels[kValues];
      bool opened[kValues] = {};
      bool repeat = false;  // the record of an earlier row: known after the first open
      for (int v : {kDefault, kMinusOne, kZero, kMax, kPastMax, kInt32Max}) {
        if (repeat) break;
        SCOPED_TRACE(kValueNames[v]);
        AskedConfig entry;
        entry.driver = family;
        entry.driverType = subtype;
        entry.archive = kArchive;
        entry.name = subtype;
        for (const std::string& region : regions) entry.roms.push_back({region, 0, 0, MemberOf(region)});
        for (const MixOption& o : options) entry.SetOption(o.name, o.value(v));
        log.clear();
        task.ChangeDriver([&entry] { return ssDriverRegistry::GetInstance().CreateDriver(&entry); }, &entry);
        ssSoundDriver* driver = task.GetReadyDriver();
        opened[v] = driver != nullptr;
        // A deferred start finishes on the sound thread, which this test
        // does not run: its part of the start runs here.
        if (driver && driver->IsDeferredStart(&entry)) {
          auto guard = driver->LockGuard();
          driver->FinishStart();
          for (std::string& text : ssTakeMixLevelNotes()) log.push_back(std::move(text));
        }
        levels[v] = MixerLevels(task);
        if (v == kDefault && driver) {
          // A driver may still build another mix from its subtype: a row
          // whose defaults differ from the first row of its shape is checked
          // in full.
          auto [first, added] = first_levels.try_emplace(RecordShape(family, *row, typeid(*driver).name()), levels[v]);
          repeat = !added && first->second == levels[v];
        }
        task.ChangeDriver(nullptr, nullptr);
        if (!opened[v]) continue;  // rows no factory opens are the record test's business
        for (const MixOption& o : options) {
          if (!entry.Asked(o.name)) continue;
          const std::string named = "Option " + o.name + "=";
          const auto lines = std::count_if(log.begin(), log.end(), [&named](const std::string& line) {
            return line.rfind(named, 0) == 0;
          });
          EXPECT_EQ(lines, o.in_range(v) ? 0 : 1) << o.name << " = " << o.value(v);
        }
        options_checked += int(options.size());
      }
      if (!opened[kDefault] || repeat) continue;
      EXPECT_EQ(levels[kPastMax], levels[kMax]) << "one past the largest level is not the largest";
      EXPECT_EQ(levels[kInt32Max], levels[kMax]) << "2^31 - 1 is not the largest level";
      if (all_from_zero) {
        EXPECT_EQ(levels[kMinusOne], levels[kZero]) << "-1 is not silence";
      }
      // No wrap: the largest value is at least as loud as the default, and
      // the default at least as loud as 0, on every chip level.
      ASSERT_EQ(levels[kMax].size(), levels[kDefault].size());
      ASSERT_EQ(levels[kZero].size(), levels[kDefault].size());
      for (size_t i = 0; i < levels[kDefault].size(); ++i) {
        EXPECT_GE(levels[kMax][i], levels[kDefault][i]) << "chip level " << i;
        EXPECT_GE(levels[kDefault][i], levels[kZero][i]) << "chip level " << i;
        EXPECT_GE(levels[kZero][i], 0) << "chip level " << i;
      }
    }
  }
  EXPECT_GT(options_checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, MixLevelTable, ::testing::Range(0, kSlices));

}  // namespace

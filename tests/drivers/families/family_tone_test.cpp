// Every registered board listens. Each row of the table is a title played
// through the catalogue (a title list naming a fixture archive built by the
// board tests' own builders, opened and played with the keys as the player
// does); its tone is held to 0.1 % of the frequency its registers give,
// above a level floor. Rows stand for every family and, within a family,
// for every sound path: the coverage test opens each registered subtype and
// sorts them by what the opened board has (its driver class, processors and
// chips). A path with no row needs an entry in the exception table saying
// why it cannot sound here; a subtype registered with neither fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "sound/chips/snesapu_library.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/sound/chips/snesapu/fake_snesapu.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

using tonetable::Row;
using tonetable::RowName;

// A subtype whose sound path cannot be played here, and why.
struct Exception {
  const char* family;
  const char* subtype;
  const char* why;
};
constexpr const char* kNoFactory =
    "no factory opens the record, so a title bound to it gets no driver (see the record truth test)";
constexpr const char* kPlayerProgramInWorkingFolder =
    "the music-driver player loads the user's player program (MGSDRV.COM, KINROU5.DRV, MPK.BIN, PT3PLAY.COM, "
    "NDP.BIN) from the working folder, which a sitting of the table does not change; msx/mgs_driver_test.cpp opens "
    "each in a folder of its own and plays MGSDRV's tone there";
constexpr Exception kExceptions[] = {
    {"dynax", "mymyster", kNoFactory},  {"dynax", "mymyuniv", kNoFactory},    {"dynax", "mymyornt", kNoFactory},
    {"dynax", "mymyorn2", kNoFactory},  {"megadrive", "god", kNoFactory},     {"megadrive", "davidbaske", kNoFactory},
    {"megadrive", "incetorx", kNoFactory}, {"pc98dos", "amd", kNoFactory},    {"pc98vx", "amd", kNoFactory},
    {"x68k", "mxdrv",
     "the MXDRV player loads the user's mxdrv.bin from the working folder, which a sitting of the table does not "
     "change; sharp/x68k_player_test.cpp plays it from the catalogue in a folder of its own"},
    {"msx", "mgsdrv", kPlayerProgramInWorkingFolder}, {"msx", "kinro5", kPlayerProgramInWorkingFolder},
    {"msx", "mpk", kPlayerProgramInWorkingFolder},    {"msx", "ndp", kPlayerProgramInWorkingFolder},
    {"msx", "pt3", kPlayerProgramInWorkingFolder},
};

// The row's name as a test name: a subtype's other characters ("8801-10")
// become underscores.
std::string TestName(const Row& r) {
  std::string name = RowName(r);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  return name;
}

const Row* FindRow(const std::string& name) {
  for (const Row& r : tonetable::Rows())
    if (TestName(r) == name) return &r;
  return nullptr;
}

constexpr const char* kSuite = "Table/FamilyTone";

// Rows whose boards render at under ten times real time in an optimised
// build (a DSP runs its program for every sample): in a sanitizer build,
// several times slower, they fall behind the real-time player, which skips
// the audio it could not mix in time, so the table leaves them out there.
constexpr const char* kSlowerThanRealTimeWhenSanitized[] = {"taito_zn", "taito_f3system"};

bool LeftOutOfThisBuild(const std::string& name) {
  if (!mirl_test::kSanitizedBuild) return false;
  return std::find(std::begin(kSlowerThanRealTimeWhenSanitized), std::end(kSlowerThanRealTimeWhenSanitized), name) !=
         std::end(kSlowerThanRealTimeWhenSanitized);
}

// The recordings of every row this run plays (the filter and the shard pick
// them), made in one sitting at the first row: the player starts once and
// plays the titles one after another, as a user does. Rows whose other
// archives (a DSP program, say) share a name but not the contents go to a
// sitting of their own.
const std::map<std::string, boardtest::CataloguePlay>& Recordings() {
  static const std::map<std::string, boardtest::CataloguePlay> played = [] {
    struct Sitting {
      std::vector<std::string> names;
      std::vector<boardtest::CatalogueTitle> titles;
      std::map<std::string, std::vector<boardtest::Member>> extra;
      bool Takes(const boardtest::CatalogueTitle& t) const {
        for (const auto& [name, members] : t.extra_archives) {
          const auto it = extra.find(name);
          if (it == extra.end()) continue;
          if (it->second.size() != members.size()) return false;
          for (size_t i = 0; i < members.size(); ++i)
            if (it->second[i].name != members[i].name || it->second[i].data != members[i].data) return false;
        }
        return true;
      }
    };
    std::vector<Sitting> sittings;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
      const ::testing::TestSuite* suite = unit.GetTestSuite(i);
      if (std::string(suite->name()) != kSuite) continue;
      for (int j = 0; j < suite->total_test_count(); ++j) {
        const ::testing::TestInfo* info = suite->GetTestInfo(j);
        if (!info->should_run()) continue;
        const std::string test = info->name();
        const std::string name = test.substr(test.find('/') + 1);
        const Row* row = FindRow(name);
        if (!row || LeftOutOfThisBuild(name)) continue;
        boardtest::CatalogueTitle t = row->fixture();
        t.family = row->family;
        t.type = row->type;
        t.archive = name;  // every title of a sitting has an archive of its own
        t.play_ms = row->play_ms > 0 ? row->play_ms : tonetable::ListenMs(row->tone);
        auto at = std::find_if(sittings.begin(), sittings.end(), [&t](const Sitting& s) { return s.Takes(t); });
        if (at == sittings.end()) at = sittings.insert(sittings.end(), Sitting{});
        for (const auto& [extra, members] : t.extra_archives) at->extra[extra] = members;
        at->names.push_back(name);
        at->titles.push_back(std::move(t));
      }
    }
    std::map<std::string, boardtest::CataloguePlay> out;
    ssRegisterProgramDrivers();  // another test of the program may have cleared the registry
    // The SPC rows' sound library: the stand-in, loaded here by its path at
    // its default release, so that the player's load by the library's usual
    // name (snesapu_dll's default) finds it.
    snesfake::Control snesapu{SNESAPU_FAKE_PATH};
    if (snesapu.ok()) snesapu.reset(snesapu::kCallbackExportVersion);
    for (const Sitting& s : sittings) {
      std::vector<boardtest::CataloguePlay> plays = boardtest::PlayThroughCatalogue(s.titles);
      for (size_t i = 0; i < s.names.size(); ++i) out[s.names[i]] = std::move(plays[i]);
    }
    return out;
  }();
  return played;
}

class FamilyTone : public ::testing::TestWithParam<Row> {};

TEST_P(FamilyTone, CodeFromTheCatalogueSoundsAtItsRegisterPitch) {
  const std::string name = TestName(GetParam());
  if (LeftOutOfThisBuild(name)) GTEST_SKIP() << name << "'s board renders slower than real time in a sanitizer build";
  const auto& recordings = Recordings();
  const auto it = recordings.find(name);
  ASSERT_NE(it, recordings.end()) << name << " was not played";
  boardtest::ExpectTone(it->second, GetParam().tone);
}

INSTANTIATE_TEST_SUITE_P(Table, FamilyTone, ::testing::ValuesIn(tonetable::Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return TestName(info.param); });

// What an opened board has, as the coverage test sorts subtypes: the driver
// class, the processors the driver panel names and the kinds of chip in the
// mixer (two of one kind are one path).
struct SoundPath {
  std::string driver;
  std::string cpus;
  std::set<std::string> chips;
  bool operator<(const SoundPath& o) const {
    return std::tie(driver, cpus, chips) < std::tie(o.driver, o.cpus, o.chips);
  }
  std::string Text() const {
    std::string text = driver + " / " + (cpus.empty() ? "-" : cpus) + " /";
    for (const std::string& c : chips) text += " " + c;
    return text;
  }
};

TEST(FamilyToneTable, EverySoundPathOfEveryFamilyHasARowOrAnException) {
  mirl_test::UserSetup user;
  ssSoundTask::DestroyInstance();
  user.Config("data_dir", user.root()).Config("snesapu_dll", SNESAPU_FAKE_PATH).UseAsProfile();
  ssRegisterProgramDrivers();
  ssDriverRegistry& registry = ssDriverRegistry::GetInstance();

  std::set<std::pair<std::string, std::string>> rows;
  for (const Row& r : tonetable::Rows()) {
    EXPECT_TRUE(registry.FindRecord(r.family, r.type)) << RowName(r) << ": no such registered subtype";
    rows.insert({r.family, r.type});
  }
  std::set<std::string> names;
  for (const Row& r : tonetable::Rows()) EXPECT_TRUE(names.insert(TestName(r)).second) << RowName(r) << " twice";
  std::map<std::pair<std::string, std::string>, const Exception*> excepted;
  for (const Exception& e : kExceptions) {
    EXPECT_TRUE(registry.FindRecord(e.family, e.subtype)) << e.family << "/" << e.subtype << ": no such subtype";
    EXPECT_FALSE(rows.count({e.family, e.subtype})) << e.family << "/" << e.subtype << " has a row and an exception";
    EXPECT_TRUE(excepted.insert({{e.family, e.subtype}, &e}).second) << e.family << "/" << e.subtype << " twice";
  }

  // Every region any row lists, zeros, as the record truth test opens them.
  std::set<std::string> regions;
  for (const auto& [family, subtypes] : registry.GetRecords())
    for (const auto& [subtype, record] : subtypes)
      for (const ssDriverRegionSlot& slot : record->files)
        if (slot.name) regions.insert(slot.name);
  std::vector<ZipMember> members;
  for (const std::string& region : regions) members.push_back({"region_" + region + ".bin", std::string(0x4000, '\0')});
  ASSERT_TRUE(write_zip(user.file("pathprobe.zip"), members));

  ssSoundTask& task = ssSoundTask::GetInstance();
  // family -> path -> its subtypes
  std::map<std::string, std::map<SoundPath, std::vector<std::string>>> paths;
  for (const auto& [family, subtypes] : registry.GetRecords()) {
    for (const auto& [subtype, record] : subtypes) {
      ssDriverConfig entry;
      entry.driver = family;
      entry.driverType = subtype;
      entry.archive = "pathprobe";
      entry.name = subtype;
      for (const std::string& region : regions) entry.roms.push_back({region, 0, 0, "region_" + region + ".bin"});
      task.ChangeDriver([&entry] { return ssDriverRegistry::GetInstance().CreateDriver(&entry); }, &entry);
      SoundPath path;
      if (ssSoundDriver* driver = task.GetDriver()) path.driver = typeid(*driver).name();
      path.cpus = task.GetDriverInfo()->GetCpuText();
      for (int n = 0; ssSoundChip* chip = task.GetChip(n); ++n) path.chips.insert(chip->GetName());
      task.ChangeDriver(nullptr, nullptr);
      paths[family][path].push_back(subtype);
    }
  }
  ssSoundTask::DestroyInstance();

  for (const auto& [family, by_path] : paths) {
    bool family_has_row = false;
    for (const auto& [path, subtypes] : by_path) {
      const bool has_row = std::any_of(subtypes.begin(), subtypes.end(),
                                       [&](const std::string& s) { return rows.count({family, s}) > 0; });
      family_has_row |= has_row;
      for (const std::string& s : subtypes) {
        const bool exception = excepted.count({family, s}) > 0;
        if (has_row && exception)
          ADD_FAILURE() << family << "/" << s << ": a row plays its path (" << path.Text()
                        << "), so its exception can go";
        if (!has_row && !exception)
          ADD_FAILURE() << family << "/" << s << " (" << path.Text() << ") has neither a row nor an exception";
      }
    }
    const bool all_excepted = std::all_of(by_path.begin(), by_path.end(), [&](const auto& p) {
      return std::all_of(p.second.begin(), p.second.end(),
                         [&](const std::string& s) { return excepted.count({family, s}) > 0; });
    });
    EXPECT_TRUE(family_has_row || all_excepted) << family << " has no row";
  }
}

}  // namespace

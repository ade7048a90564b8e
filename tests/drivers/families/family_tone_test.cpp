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
#include <cstdio>
#include <tuple>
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
#include "cpu/env/cpumem.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "sound/chips/snesapu_library.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/families/row_hearing.h"
#include "tests/drivers/families/tone_table_gaps.h"
#include "tests/sound/chips/snesapu/fake_snesapu.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

using tonetable::Row;
using tonetable::RowName;

// A subtype whose sound path cannot be played here, and why; the coverage
// test checks each reason that it can: a record "no factory opens" gets no
// driver, and a player that loads its program from the working folder
// (`needs`) fails to open without it, naming the file.
struct Exception {
  const char* family;
  const char* subtype;
  const char* why;
  const char* needs = nullptr;
};
constexpr const char* kNoFactory =
    "no factory opens the record, so a title bound to it gets no driver (see the record truth test)";
constexpr const char* kPlayerProgramInWorkingFolder =
    "the music-driver player loads the user's player program from the working folder, which a sitting of the "
    "table does not change; msx/mgs_driver_test.cpp opens each in a folder of its own and plays MGSDRV's tone there";
constexpr Exception kExceptions[] = {
    {"dynax", "mymyster", kNoFactory},  {"dynax", "mymyuniv", kNoFactory},    {"dynax", "mymyornt", kNoFactory},
    {"dynax", "mymyorn2", kNoFactory},  {"megadrive", "god", kNoFactory},     {"megadrive", "davidbaske", kNoFactory},
    {"megadrive", "incetorx", kNoFactory},
    {"x68k", "mxdrv",
     "the MXDRV player loads the user's mxdrv.bin from the working folder, which a sitting of the table does not "
     "change; sharp/x68k_player_test.cpp plays it from the catalogue in a folder of its own",
     "mxdrv.bin"},
    {"msx", "mgsdrv", kPlayerProgramInWorkingFolder, "MGSDRV.COM"},
    {"msx", "kinro5", kPlayerProgramInWorkingFolder, "KINROU5.DRV"},
    {"msx", "mpk", kPlayerProgramInWorkingFolder, "MPK.BIN"},
    {"msx", "ndp", kPlayerProgramInWorkingFolder, "NDP.BIN"},
    {"msx", "pt3", kPlayerProgramInWorkingFolder, "PT3PLAY.COM"},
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
        t.play_ms = row->play_ms;
        if (t.play_ms <= 0)
          for (const boardtest::ToneCheck& c : tonetable::Tones(*row))
            t.play_ms = std::max(t.play_ms, tonetable::ListenMs(c));
        // The play waits for the sides the row's tones are on.
        t.listen_left = t.listen_right = false;
        for (const boardtest::ToneCheck& c : tonetable::Tones(*row))
          (c.channel == boardtest::Channel::kRight ? t.listen_right : t.listen_left) = true;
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
  for (const boardtest::ToneCheck& c : tonetable::Tones(GetParam())) {
    SCOPED_TRACE(::testing::Message() << "the tone of " << c.hz << " Hz");
    boardtest::ExpectTone(it->second, c);
  }
  if (GetParam().tempo.rate_hz > 0) tempotest::ExpectTempo(it->second, GetParam().tempo);
}

INSTANTIATE_TEST_SUITE_P(Table, FamilyTone, ::testing::ValuesIn(tonetable::Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return TestName(info.param); });

// What an opened board has, as the coverage test sorts subtypes: the driver
// class, the processors the driver panel names, the kinds of chip in the
// mixer (two of one kind are one path) and the processors' maps (the address
// ranges and handlers installed, the port handlers), so that subtypes of one
// class whose mailbox or chip page moved are paths of their own.
struct SoundPath {
  std::string driver;
  std::string cpus;
  std::set<std::string> chips;
  std::string map;
  bool operator<(const SoundPath& o) const {
    return std::tie(driver, cpus, chips, map) < std::tie(o.driver, o.cpus, o.chips, o.map);
  }
  std::string Text() const {
    std::string text = driver + " / " + (cpus.empty() ? "-" : cpus) + " /";
    for (const std::string& c : chips) text += " " + c;
    return text;
  }
};

// The maps of both processor slots as text: each installed range with its
// handler (a memory block's place differs from one open to the next, so
// only its range counts) and the port handlers. Read under the mixing lock,
// the slot selection put back.
std::string MapText(ssSoundTask& task) {
  std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
  const int was = cpumem_current_cpu();
  std::string text;
  char buf[96];
  for (int slot = 0; slot < CPUMEM_SLOTS; ++slot) {
    cpumem_select_cpu(slot);
    const cpumem_space& space = *cpumem_active;
    for (int list = 0; list < 6; ++list)
      for (int r = 0; r < CPUMEM_RANGES && space.ranges[list][r].target; ++r) {
        const cpumem_range& range = space.ranges[list][r];
        std::snprintf(buf, sizeof buf, "%d:%d:%X-%X:%p ", slot, list, unsigned(range.start), unsigned(range.end),
                      range.is_function ? range.target : nullptr);
        text += buf;
      }
    std::snprintf(buf, sizeof buf, "%d:ports:%p:%p ", slot, reinterpret_cast<void*>(space.port_read),
                  reinterpret_cast<void*>(space.port_write));
    text += buf;
  }
  cpumem_select_cpu(was);
  return text;
}

// Where each chip's registers answer the processors: every address of the
// byte-write handlers of a 16-bit bus and every 8-bit port written once,
// and the chip whose register area changed named, as runs of addresses.
// A board whose chip page moved between subtypes of one class, with the
// same handlers installed (the page kept in the board), shows here. Read on
// a board no one plays, under the mixing lock.
std::string ChipWindowText(ssSoundTask& task) {
  std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
  struct Watched {
    ssSoundChip* chip;
    std::string label;
    std::vector<uint8_t> dump;
  };
  std::vector<Watched> chips;
  std::vector<uint8_t> now(0x800);
  for (int n = 0; ssSoundChip* chip = task.GetChip(n); ++n) {
    const int area = std::min(chip->GetRegisterAreaSize(), 0x800);
    if (area <= 0) continue;
    Watched w{chip, tonetable::ChipLabel(*chip), std::vector<uint8_t>(static_cast<size_t>(area))};
    w.dump.resize(static_cast<size_t>(std::max(0, chip->DumpRegisters(w.dump.data(), area, 0))));
    chips.push_back(std::move(w));
  }
  if (chips.empty()) return {};
  const auto changed = [&]() -> const std::string* {
    for (Watched& w : chips) {
      const int got = w.chip->DumpRegisters(now.data(), static_cast<int>(w.dump.size()), 0);
      if (got == static_cast<int>(w.dump.size()) && std::equal(w.dump.begin(), w.dump.end(), now.begin())) continue;
      w.dump.assign(now.begin(), now.begin() + std::max(0, got));
      return &w.label;
    }
    return nullptr;
  };
  std::string text;
  const std::string* run_chip = nullptr;
  uint32_t run_first = 0, run_last = 0;
  int run_slot = -1;
  char buf[96];
  const auto note = [&](int slot, uint32_t address, const std::string* chip) {
    if (chip && chip == run_chip && slot == run_slot && address == run_last + 1) {
      run_last = address;
      return;
    }
    if (run_chip) {
      std::snprintf(buf, sizeof buf, "%d:%X-%X:", run_slot, unsigned(run_first), unsigned(run_last));
      text += buf + *run_chip + " ";
    }
    run_chip = chip;
    run_slot = slot;
    run_first = run_last = address;
  };
  const int was = cpumem_current_cpu();
  for (int slot = 0; slot < CPUMEM_SLOTS; ++slot) {
    cpumem_select_cpu(slot);
    if (cpumem_active->page_shift != 8) continue;  // a 16-bit bus
    std::vector<cpumem_range> writes;
    for (int r = 0; r < CPUMEM_RANGES; ++r) {
      const cpumem_range& range = cpumem_active->ranges[cpumem_list_index(CPUMEM_BYTE, true)][r];
      if (!range.target) break;
      if (range.is_function) writes.push_back(range);
    }
    for (const cpumem_range& range : writes)
      for (uint32_t a = uint32_t(range.start); a <= uint32_t(range.end) && a <= 0xFFFF; ++a) {
        cpumem_select_cpu(slot);  // a handler may switch slots
        range.write(a, 0x08);
        note(slot, a, changed());
      }
    if (cpumem_port_write_handler port = cpumem_active->port_write)
      for (uint32_t p = 0; p < 0x100; ++p) {
        cpumem_select_cpu(slot);
        port(static_cast<uint16_t>(p), 0x08);
        note(slot, 0x10000 + p, changed());
      }
  }
  note(-1, 0, nullptr);
  cpumem_select_cpu(was);
  return text;
}

// Both slots emptied, so that a board that uses one shows nothing of the
// board before it in the other.
void ClearMaps(ssSoundTask& task) {
  std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
  const int was = cpumem_current_cpu();
  for (int slot = 0; slot < CPUMEM_SLOTS; ++slot) {
    cpumem_select_cpu(slot);
    cpumem_set_bus16_le();
  }
  cpumem_select_cpu(was);
}

TEST(FamilyToneTable, EveryChipOfEverySoundPathIsHeardInARowOrExcepted) {
  mirl_test::UserSetup user;
  ssSoundTask::DestroyInstance();
  user.Config("data_dir", user.root()).Config("snesapu_dll", SNESAPU_FAKE_PATH).UseAsProfile();
  ssRegisterProgramDrivers();
  ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  snesfake::Control snesapu{SNESAPU_FAKE_PATH};
  if (snesapu.ok()) snesapu.reset(snesapu::kCallbackExportVersion);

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
  // family -> path -> its subtypes, and each subtype's path
  std::map<std::string, std::map<SoundPath, std::vector<std::string>>> paths;
  std::map<std::pair<std::string, std::string>, SoundPath> path_of;
  for (const auto& [family, subtypes] : registry.GetRecords()) {
    for (const auto& [subtype, record] : subtypes) {
      ssDriverConfig entry;
      entry.driver = family;
      entry.driverType = subtype;
      entry.archive = "pathprobe";
      entry.name = subtype;
      for (const std::string& region : regions) entry.roms.push_back({region, 0, 0, "region_" + region + ".bin"});
      ClearMaps(task);
      task.ChangeDriver([&entry] { return ssDriverRegistry::GetInstance().CreateDriver(&entry); }, &entry);
      SoundPath path;
      const bool made = task.GetDriver() != nullptr;
      if (ssSoundDriver* driver = task.GetDriver()) path.driver = typeid(*driver).name();
      path.cpus = task.GetDriverInfo()->GetCpuText();
      for (int n = 0; ssSoundChip* chip = task.GetChip(n); ++n)
        if (chip->GetOutputCount() > 0) path.chips.insert(tonetable::ChipLabel(*chip));
      path.map = MapText(task) + ChipWindowText(task);
      const std::string error = task.GetDriverErrorText();
      task.ChangeDriver(nullptr, nullptr);
      paths[family][path].push_back(subtype);
      path_of[{family, subtype}] = path;
      // An exception holds while its reason does: no factory opens the
      // record, or the player fails for want of its program.
      const auto e = excepted.find({family, subtype});
      if (e != excepted.end() && e->second->why == kNoFactory && made)
        ADD_FAILURE() << family << "/" << subtype << ": a factory opens it now, so it needs a row, not its exception";
      if (e != excepted.end() && e->second->needs && error != std::string("File open error: ") + e->second->needs)
        ADD_FAILURE() << family << "/" << subtype << " opens without " << e->second->needs << " (\"" << error
                      << "\"), so it needs a row, not its exception";
    }
  }

  // Which chips each row's tones come from, each row's title played on its
  // own (the probe's task is gone: the rows' archives have a folder of
  // their own).
  ssSoundTask::DestroyInstance();
  user.temp.mkdir("hearing");
  user.Config("data_dir", user.file("hearing")).UseAsProfile();
  std::map<std::pair<std::string, SoundPath>, std::set<std::string>> heard;  // (family, path) -> chips
  size_t tones = 0;
  for (const Row& r : tonetable::Rows()) {
    if (LeftOutOfThisBuild(TestName(r))) continue;
    const auto at = path_of.find({r.family, r.type});
    if (at == path_of.end()) continue;
    const tonetable::Hearing h = tonetable::HearRow(r, user.file("hearing"));
    if (!h.error.empty()) {
      ADD_FAILURE() << RowName(r) << " did not play: " << h.error;
      continue;
    }
    const std::vector<boardtest::ToneCheck> checks = tonetable::Tones(r);
    for (size_t i = 0; i < checks.size(); ++i) {
      ++tones;
      if (h.chips[i].empty())
        ADD_FAILURE() << RowName(r) << ": no chip on its own sounds its tone of " << checks[i].hz << " Hz";
      for (const std::string& chip : h.chips[i]) heard[{r.family, at->second}].insert(chip);
    }
  }
  ssSoundTask::DestroyInstance();

  std::set<std::tuple<std::string, std::string, std::string>> gaps;
  for (const tonetable::Gap& g : tonetable::kGaps) {
    EXPECT_TRUE(registry.FindRecord(g.family, g.subtype)) << g.family << "/" << g.subtype << ": no such subtype";
    EXPECT_TRUE(gaps.insert({g.family, g.subtype, g.chip}).second) << g.family << "/" << g.subtype << " " << g.chip
                                                                   << " twice";
  }

  size_t pairs = 0, heard_pairs = 0, path_count = 0, rowed_paths = 0;
  for (const auto& [family, by_path] : paths) {
    bool family_has_row = false;
    for (const auto& [path, subtypes] : by_path) {
      ++path_count;
      const bool has_row = std::any_of(subtypes.begin(), subtypes.end(),
                                       [&](const std::string& s) { return rows.count({family, s}) > 0; });
      rowed_paths += has_row;
      family_has_row |= has_row;
      const bool path_excepted = std::all_of(subtypes.begin(), subtypes.end(),
                                             [&](const std::string& s) { return excepted.count({family, s}) > 0; });
      const bool path_gap = std::any_of(subtypes.begin(), subtypes.end(),
                                        [&](const std::string& s) { return gaps.count({family, s, ""}) > 0; });
      const bool print_gaps = getenv("MIRL_TONE_GAPS") != nullptr;
      for (const std::string& s : subtypes) {
        const bool exception = excepted.count({family, s}) > 0;
        if (has_row && exception)
          ADD_FAILURE() << family << "/" << s << ": a row plays its path (" << path.Text()
                        << "), so its exception can go";
        if (!has_row && !exception && !path_gap)
          ADD_FAILURE() << family << "/" << s << " (" << path.Text() << ") has neither a row nor an exception";
        if (has_row && gaps.count({family, s, ""}))
          ADD_FAILURE() << family << "/" << s << ": a row plays its path (" << path.Text() << "), so its gap can go";
      }
      if (print_gaps && !has_row && !path_excepted)
        std::printf("GAP {\"%s\", \"%s\", \"\"},  // %s\n", family.c_str(), subtypes.front().c_str(),
                    path.Text().c_str());
      // Every chip the board mixes, and any a row heard that the probe's
      // board had not made yet (a machine that makes its chips as its
      // program asks).
      const auto h = heard.find({family, path});
      std::set<std::string> chips = path.chips;
      if (h != heard.end()) chips.insert(h->second.begin(), h->second.end());
      for (const std::string& chip : chips) {
        ++pairs;
        const bool is_heard = h != heard.end() && h->second.count(chip) > 0;
        heard_pairs += is_heard;
        const std::string* gap = nullptr;
        for (const std::string& s : subtypes)
          if (gaps.count({family, s, chip})) gap = &s;
        if (is_heard && gap)
          ADD_FAILURE() << family << "/" << *gap << ": a row sounds its " << chip << " (" << path.Text()
                        << "), so its gap can go";
        if (!is_heard && !gap && !path_gap && !path_excepted)
          ADD_FAILURE() << family << "/" << subtypes.front() << " (" << path.Text() << "): no row sounds its "
                        << chip << " on its own";
        if (print_gaps && has_row && !is_heard && !path_excepted)
          std::printf("GAP {\"%s\", \"%s\", \"%s\"},  // %s\n", family.c_str(), subtypes.front().c_str(),
                      chip.c_str(), path.Text().c_str());
      }
    }
    const bool all_excepted = std::all_of(by_path.begin(), by_path.end(), [&](const auto& p) {
      return std::all_of(p.second.begin(), p.second.end(),
                         [&](const std::string& s) { return excepted.count({family, s}) > 0; });
    });
    EXPECT_TRUE(family_has_row || all_excepted) << family << " has no row";
  }
  // Every chip gap names a chip its subtype's board has.
  for (const tonetable::Gap& g : tonetable::kGaps) {
    const auto at = path_of.find({g.family, g.subtype});
    if (g.chip[0] && at != path_of.end() && !at->second.chips.count(g.chip))
      ADD_FAILURE() << g.family << "/" << g.subtype << " has no " << g.chip << ": its gap can go";
  }
  std::set<std::string> tempo_families;
  size_t tempo_rows = 0;
  for (const Row& r : tonetable::Rows())
    if (r.tempo.rate_hz > 0) ++tempo_rows, tempo_families.insert(r.family);
  std::printf("[ TABLE    ] %zu rows, %zu tones; %zu of %zu sound paths have a row; %zu of %zu (path, chip) pairs "
              "are heard; %zu tempo rows over %zu families\n",
              tonetable::Rows().size(), tones, rowed_paths, path_count, heard_pairs, pairs, tempo_rows,
              tempo_families.size());
}

}  // namespace

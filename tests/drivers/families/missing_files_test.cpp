// Every registered driver row opened without what it needs, as a user meets
// it: no archive at all, an archive without the program member, and one
// whose program member is cut to 4 bytes. Each says what is missing, naming
// the archive or the member; none plays silence without a word, and the
// player stays up.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "tests/support/headless_player.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"
#include "ui/screen.h"

namespace {

// Rows that cannot fail as the others do, each with the reason.
struct Exception {
  const char* family;   // "*": any
  const char* subtype;  // "*": any
  const char* why;
};
// Rows no factory opens at all (the record check keeps the same list).
constexpr Exception kNotOpened[] = {
    {"dynax", "mymyster", "the row's name is not the factory's word (titles name it mjmyster)"},
    {"dynax", "mymyuniv", "the row's name is not the factory's word (titles name it mjmyuniv)"},
    {"dynax", "mymyornt", "the row's name is not the factory's word (titles name it mjmyornt)"},
    {"dynax", "mymyorn2", "the row's name is not the factory's word (titles name it mjmyorn2)"},
    {"megadrive", "god", "a record of a game the 68000 player's table names gods"},
    {"megadrive", "davidbaske", "a record of a game the 68000 player's table names robinson"},
    {"megadrive", "incetorx", "the record of the variant the Z80-only player names insectorx"},
};
// Rows that look for a file of the user's own before the title's archive.
constexpr Exception kProgramFirst[] = {
    {"x68k", "mxdrv", "the player program \"mxdrv.bin\" is opened before the title's archives"},
};

// Rows whose damaged program the catalogue title cannot show, each with the
// reason: "cut" for the 4-byte member, "removed" for the member left out.
struct DamageException {
  const char* family;   // "*": any
  const char* subtype;  // "*": any
  const char* damage;   // "cut" or "removed"
  const char* why;
};
constexpr const char* kAnyLength = "the program is a file of any length: 4 bytes are a whole one";
constexpr DamageException kDamageNotShown[] = {
    // Computer and console players: a song driver, a cartridge or a disk
    // file of whatever size the title has.
    {"fm7", "*", "cut", kAnyLength},        {"fm77av", "*", "cut", kAnyLength},
    {"msx", "*", "cut", kAnyLength},
    {"mucom88", "*", "cut", kAnyLength},    {"mucomfm", "*", "cut", kAnyLength},
    {"pc80sr", "*", "cut", kAnyLength},     {"pc88", "*", "cut", kAnyLength},
    {"pc88va", "*", "cut", kAnyLength},     {"pc88vados", "*", "cut", kAnyLength},
    {"pc98", "*", "cut", kAnyLength},       {"pc98dos", "*", "cut", kAnyLength},
    {"pc98vx", "*", "cut", kAnyLength},     {"pc9821", "*", "cut", kAnyLength},
    {"pc9821dos", "*", "cut", kAnyLength},  {"pcat", "*", "cut", kAnyLength},
    {"pcatdos", "*", "cut", kAnyLength},    {"x1", "*", "cut", kAnyLength},
    {"x68k", "*", "cut", kAnyLength},
    {"snes", "spc", "cut", kAnyLength},     {"casio", "pv2000", "cut", kAnyLength},
    {"sega", "gamegear", "cut", kAnyLength}, {"sega", "sg1000", "cut", kAnyLength},
    {"sega", "sms", "cut", kAnyLength},     {"neogeo", "generic", "cut", kAnyLength},
    {"x68k", "mxdrv", "removed", "the player program \"mxdrv.bin\" is opened before the title's archives"},
};

bool Matches(const char* pattern, const std::string& text) { return std::string(pattern) == "*" || text == pattern; }
bool DamageNotShown(const std::string& family, const std::string& subtype, const char* damage) {
  for (const DamageException& e : kDamageNotShown)
    if (Matches(e.family, family) && Matches(e.subtype, subtype) && std::string(e.damage) == damage) return true;
  return false;
}
template <size_t N>
bool Listed(const Exception (&table)[N], const std::string& family, const std::string& subtype) {
  for (const Exception& e : table)
    if (Matches(e.family, family) && Matches(e.subtype, subtype)) return true;
  return false;
}

std::vector<std::string> RowRegions(const ssDriverTypeRecord& row) {
  std::vector<std::string> names;
  for (const ssDriverRegionSlot& slot : row.files)
    if (slot.name) names.push_back(slot.name);
  return names;
}

// The region that holds the program: "code" when the row lists one, else its
// first region.
std::string ProgramRegion(const ssDriverTypeRecord& row) {
  const std::vector<std::string> regions = RowRegions(row);
  for (const std::string& r : regions)
    if (r == "code") return r;
  return regions.empty() ? std::string() : regions.front();
}

std::string MemberOf(const std::string& region) { return "region_" + region + ".bin"; }

struct Row {
  std::string family, subtype;
  const ssDriverTypeRecord* record;
};
std::vector<Row> AllRows() {
  ssRegisterProgramDrivers();
  std::vector<Row> rows;
  for (const auto& [family, subtypes] : ssDriverRegistry::GetInstance().GetRecords())
    for (const auto& [subtype, record] : subtypes)
      if (!Listed(kNotOpened, family, subtype)) rows.push_back({family, subtype, record});
  return rows;
}

struct NoArchive : ::testing::Test {
  mirl_test::UserSetup user;
  void SetUp() override {
    ssSoundTask::DestroyInstance();
    user.Config("data_dir", user.root()).Config("snesapu_dll", SNESAPU_FAKE_PATH).UseAsProfile();
    ssRegisterProgramDrivers();
  }
  void TearDown() override { ssSoundTask::DestroyInstance(); }
};

// The title names an archive the ROM folder does not hold: whatever the
// board, Open fails and its text names the archive.
TEST_F(NoArchive, EveryRowNamesTheArchiveItCannotFind) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  int rows = 0;
  for (const Row& row : AllRows()) {
    SCOPED_TRACE(row.family + "/" + row.subtype);
    if (Listed(kProgramFirst, row.family, row.subtype)) continue;
    ssDriverConfig entry;
    entry.driver = row.family;
    entry.driverType = row.subtype;
    entry.name = row.subtype;
    entry.archive = "absent_" + row.subtype;
    for (const std::string& region : RowRegions(*row.record)) entry.roms.push_back({region, 0, 0, MemberOf(region)});
    task.OpenDriver(&entry);
    EXPECT_NE(task.GetDriver(), nullptr) << "no factory opens the row";
    EXPECT_EQ(task.GetReadyDriver(), nullptr) << "opened without its archive";
    const std::string text = task.GetDriverErrorText();
    EXPECT_NE(text.find(entry.archive), std::string::npos) << text;
    task.OpenDriver(nullptr);
    ++rows;
  }
  EXPECT_GT(rows, 900);
}

// ---- through the catalogue -----------------------------------------------

// One title per row and damage: the program member left out of the archive,
// or cut to 4 bytes.
enum class Damage { kRemoved, kCut };

std::string ArchiveFor(const std::string& region, Damage damage) {
  return (damage == Damage::kRemoved ? "without_" : "short_") + region;
}

struct CatalogueRows : ::testing::TestWithParam<std::string> {};

std::vector<std::string> Families() {
  std::set<std::string> families;
  for (const Row& row : AllRows())
    if (!ProgramRegion(*row.record).empty()) families.insert(row.family);
  return {families.begin(), families.end()};
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
  return out;
}

// Each title of the family's rows is opened from the catalogue with the keys
// (Return on the title, Backspace back to the list, Down to the next): the
// message log names the member, and so does the status line of a title that
// opened.
TEST_P(CatalogueRows, AMissingOrCutProgramIsNamed) {
  const std::string family = GetParam();
  mirl_test::UserSetup user;
  user.temp.mkdir("roms");

  std::set<std::string> all_regions;
  std::vector<Row> rows;
  for (const Row& row : AllRows()) {
    if (row.family != family || ProgramRegion(*row.record).empty()) continue;
    rows.push_back(row);
    for (const std::string& r : RowRegions(*row.record)) all_regions.insert(r);
  }
  // One archive per program region and damage: every other region's member
  // whole (zeros), the program's left out or cut.
  std::set<std::string> programs;
  for (const Row& row : rows) programs.insert(ProgramRegion(*row.record));
  for (const std::string& program : programs) {
    for (Damage damage : {Damage::kRemoved, Damage::kCut}) {
      // A member of no region, so that an archive whose only region is the
      // program still opens without it.
      std::vector<ZipMember> members = {{"readme.txt", "fixture"}};
      for (const std::string& r : all_regions) {
        if (r == program && damage == Damage::kRemoved) continue;
        members.push_back({MemberOf(r), std::string(r == program ? 4 : 0x4000, '\0')});
      }
      ASSERT_TRUE(write_zip(user.file("roms/" + ArchiveFor(program, damage) + ".zip"), members));
    }
  }

  // The titles, named so that the list shows them in this order.
  struct Title {
    std::string name, member, row;
    bool shown;
  };
  std::map<std::string, Title> titles;
  std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n";
  int n = 0;
  for (const Row& row : rows) {
    const std::string program = ProgramRegion(*row.record);
    for (Damage damage : {Damage::kRemoved, Damage::kCut}) {
      char name[32];
      std::snprintf(name, sizeof name, "T%04d", n++);
      const char* damage_word = damage == Damage::kRemoved ? "removed" : "cut";
      titles[name] = {name, MemberOf(program), row.family + "/" + row.subtype + " " + damage_word,
                      !DamageNotShown(row.family, row.subtype, damage_word)};
      list += "<game>\n  <name>" + std::string(name) + "</name>\n";
      list += "  <driver type=\"" + Escaped(row.subtype) + "\">" + Escaped(row.family) + "</driver>\n";
      list += "  <romlist archive=\"" + ArchiveFor(program, damage) + "\">\n";
      for (const std::string& r : RowRegions(*row.record))
        list += "    <rom type=\"" + Escaped(r) + "\" offset=\"0x0\">" + MemberOf(r) + "</rom>\n";
      list += "  </romlist>\n  <titlelist>\n    <title code=\"0x1\">Fixture code</title>\n  </titlelist>\n</game>\n";
    }
  }
  list += "</gamelist>\n";
  user.temp.write("mirl.xml", list);
  user.Config("title_file", user.file("mirl.xml"))
      .Config("data_dir", user.file("roms"))
      .Config("snesapu_dll", SNESAPU_FAKE_PATH)
      .Skin(std::string(MIRL_FIXTURES_DIR) + "/../../skin/default");

  ssSoundTask::DestroyInstance();
  {
    mirl_test::HeadlessPlayer player(user.WriteIni());
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.WaitForTitles());
    player.Key(SDLK_RETURN);  // "- all -"
    const size_t count = titles.size();
    for (size_t i = 0; i < count; ++i) {
      const int before = player.screen().MessageIndex();
      player.Key(SDLK_RETURN);  // the title
      // A deferred start finishes on the sound thread before keys count again.
      ASSERT_TRUE(player.RunUntil([&player] { return player.screen().GetMode() == 0; }));
      ssIfFolder* node = player.screen().CurrentNode();
      ASSERT_NE(node, nullptr);
      const auto it = titles.find(node->GetName());
      ASSERT_NE(it, titles.end()) << node->GetName();
      const Title& t = it->second;
      SCOPED_TRACE(t.row);
      // A title that opened names the member on the status line; one that
      // did not shows its error there (another file of the user's may be
      // what stopped it).
      const std::string line = player.screen().TitleText();
      if (!t.shown) {
        titles.erase(it);
        player.Key(SDLK_BACKSPACE);
        player.Key(SDLK_DOWN);
        continue;
      }
      if (player.task().GetReadyDriver()) {
        EXPECT_NE(line.find(t.member), std::string::npos) << "status line: " << line;
      }
      // The lines this title added to the message log.
      std::string logged;
      for (int m = before; m != player.screen().MessageIndex();) {
        m = (m + 1) % ssScreen::kMessageLines;
        logged += player.screen().MessageLine(m) + "\n";
      }
      // A start that uploads samples finishes on the sound thread, and its
      // warnings reach the log a little later: the task holds them by then.
      std::string warned;
      for (const std::string& w : player.task().GetDriverWarnings()) warned += w + "\n";
      EXPECT_TRUE(logged.find(t.member) != std::string::npos || warned.find(t.member) != std::string::npos)
          << "message log: " << logged << "warnings: " << warned;
      titles.erase(it);
      player.Key(SDLK_BACKSPACE);
      player.Key(SDLK_DOWN);
    }
    EXPECT_TRUE(titles.empty());
  }
  ssSoundTask::DestroyInstance();
}

INSTANTIATE_TEST_SUITE_P(Families, CatalogueRows, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace

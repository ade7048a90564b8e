// The built program's driver list: "drivers.xml" as -list writes it names
// the ten Atari rows, the eleven Data East 6502 rows of the Karnov boards
// beside the family's others, and the two Wood Place rows, each with its
// items and its options as spelled (two blanks included where the rows
// have them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Option = mirl_test::ListedOption;
using Row = mirl_test::ListedRow;

// Each constant is an option's name, its default in hex with the decimal value in brackets, and
// its description. Both forms of the default have to agree: e0h is 224.
constexpr Option kOpn224{"opn_mix", "0xe0(224)", "YM2203 mixing level"};
constexpr Option kOpnWide{"opn_mix", "0xe0(224)", "YM2203  mixing level"};
// The SSG is part of the YM2203, so the description equals that of kOpn224 and the option name
// alone tells them apart.
constexpr Option kSsg{"ssg_mix", "0xe0(224)", "YM2203 mixing level"};
constexpr Option kOpl{"opl_mix", "0x110(272)", "YM3526 mixing level"};
constexpr Option kOpl2{"opl2_mix", "0x110(272)", "YM3812 mixing level"};
// Kept apart from kOpl2 for its second blank: DRAGONNINJA, TRIO THE PUNCH, CAPTAIN SILVER and
// POCKET GAL use this one, COBRA COMMAND and MAKYOU SENSHI the other.
constexpr Option kOpl2Wide{"opl2_mix", "0x110(272)", "YM3812  mixing level"};
constexpr Option kOpm{"opm_mix", "0x140(320)", "YM2151 mixing level"};
constexpr Option kPokey{"pokey_mix", "0x100(256)", "POKEY mixing level"};
constexpr Option kTms{"tms_mix", "0x100(256)", "TMS5220 mixing level"};
// Shared by the three JSA rows with samples. The other families' rows spell out their own pcm_mix,
// since the default differs (192, 528 or 120) or the name stands for an MSM5205.
constexpr Option kOki{"pcm_mix", "0x100(256)", "MSM6295 mixing level"};

// A row is family, type, title, items and options. The title is the one the list shows, which can
// differ from what a running driver reports: jsa1 is listed as BLASTEROIDS but calls itself ATARI
// JSA-1 once started. The table is built on the first call and lives until the program ends, so
// the returned reference stays valid.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"atari",
       "jedi",
       "RETURN OF THE JEDI",
       {"code"},
       {{"pokey1_mix", "0x60(96)", "Pokey#1 mixing level"},
        {"pokey2_mix", "0x60(96)", "Pokey#2 mixing level"},
        {"pokey3_mix", "0x60(96)", "Pokey#3 mixing level"},
        {"pokey4_mix", "0x60(96)", "Pokey#4 mixing level"},
        kTms}},
      {"atari", "jsa1", "BLASTEROIDS", {"code"}, {kPokey, kOpm, kTms}},
      {"atari", "jsa2", "PIT FIGHTER", {"code", "pcm"}, {kOpm, kOki}},
      {"atari", "jsa3", "BATMAN", {"code", "pcm"}, {kOpm, kOki}},
      {"atari", "jsa3s", "SPACE LORDS", {"code", "pcm", "pcm2"}, {kOpm, kOki}},
      {"atari", "badlands", "BAD LANDS", {"code"}, {kOpm}},
      {"atari", "system1", "ATARI SYSTEM1", {"code"}, {kOpm, kPokey, kTms}},
      {"atari", "system2", "ATARI SYSTEM2", {"code"}, {kOpm, kPokey, kTms}},
      {"atari", "gauntlet", "GAUNTLET", {"code"}, {kOpm, kPokey, kTms}},
      {"atari", "tetris", "ATARI TETRIS", {"code"}, {kPokey}},
      {"dataeast", "karnov", "KARNOV", {"code"}, {kOpn224, kSsg, kOpl, {"stop", "0x1(1)", "stop code"}}},
      {"dataeast", "lastmisn", "LAST MISSION", {"code"}, {kOpn224, kSsg, kOpl}},
      {"dataeast", "cobracom", "COBRA COMMAND", {"code"}, {kOpn224, kSsg, kOpl2}},
      {"dataeast", "makyosen", "MAKYOU SENSHI", {"code"}, {kOpn224, kSsg, kOpl2}},
      {"dataeast",
       "drgninja",
       "DRAGONNINJA",
       {"code", "pcm"},
       {kOpnWide, kSsg, kOpl2Wide, {"pcm_mix", "0xc0(192)", "MSM6295 mixing level"}}},
      {"dataeast",
       "triothep",
       "TRIO THE PUNCH",
       {"code", "pcm"},
       {kOpnWide, kSsg, kOpl2Wide, {"pcm_mix", "0x210(528)", "MSM6295 mixing level"}}},
      {"dataeast", "sidepckt", "SIDE POCKET", {"code"}, {kOpn224, kSsg, kOpl}},
      {"dataeast", "shootout", "SHOOT OUT", {"code"}, {{"opn_mix", "0x100(256)", "YM2203 mixing level"}, kSsg}},
      {"dataeast",
       "csilver",
       "CAPTAIN SILVER",
       {"code"},
       {kOpn224, kSsg, kOpl2Wide, {"pcm_mix", "0x120(288)", "MSM5205 mixing level"}}},
      {"dataeast",
       "pcktgal",
       "POCKET GAL",
       {"code"},
       {kOpn224, kSsg, kOpl2Wide, {"pcm_mix", "0x120(288)", "MSM5205 mixing level"}}},
      {"dataeast",
       "bandit",
       "BANDIT",
       {"code", "pcm"},
       {{"opn_mix", "0xc0(192)", "YM2203 mixing level"},
        kSsg,
        {"opl2_mix", "0x4c0(1216)", "YM3812  mixing level"},
        {"pcm_mix", "0x78(120)", "MSM6295 mixing level"}}},
      {"woodplace",
       "firetrap",
       "FIRE TRAP",
       {"code"},
       {{"opl_mix", "0x110(272)", "YM3526  mixing level"}, {"pcm_mix", "0x120(288)", "MSM5205 mixing level"}}},
      {"woodplace", "thedeep", "THE DEEP", {"code"}, {{"opn_mix", "0x100(256)", "YM2203 mixing level"}, kSsg}},
  };
  return rows;
}

TEST(M6502BoardList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  // 10 Atari, 11 Data East and 2 Wood Place rows make 23; a row added to or dropped from the table
  // must change this count too.
  ASSERT_EQ(Rows().size(), 23u);
  // The loop looks up the expected rows only, so a further row in the list goes unnoticed.
  for (const Row& r : Rows()) mirl_test::ExpectListedRow(list, r);
  // The Data East family keeps its other rows.
  EXPECT_NE(list.find("<subtype><name>btime</name>"), std::string::npos);
}

}  // namespace

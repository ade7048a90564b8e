// The built program's driver list: "drivers.xml" as -list writes it names
// the Toaplan V25 and Z180 rows with their items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;

// Has the built program write its driver list and checks that each expected Toaplan row is in it,
// with title, ROM items and option defaults. The rows are plain data, so a changed title or
// default in a driver has to be changed here as well. Defaults are not limited to a byte:
// 0x180(384) is a valid mixing level.
TEST(ToaplanBoardList, DriverListNamesTheRowsWithTheirOptions) {
  // Titles are written as they appear in the XML, so an ampersand is spelled &amp; while the
  // apostrophe stays as it is. The last row belongs to the hanafram family, not toaplan.
  const std::vector<Row> rows = {
      {"toaplan", "tp", "TOAPLAN TP-XXX SYSTEM", {"code", "pcm"},
       {{"opm_mix", "0xa0(160)"}, {"pcm_mix", "0x60(96)"}, {"subtype", "0x0(0)"}}},
      {"toaplan", "fireshrk", "Fire Shark", {"code"}, {{"opl_mix", "0x80(128)"}}},
      {"toaplan", "vimana", "Vimana", {"code"}, {{"opl_mix", "0x80(128)"}}},
      {"toaplan", "tekipaki", "Teki Paki", {"code"}, {{"opl_mix", "0xa0(160)"}}},
      {"toaplan", "ghox", "GHOX", {"code"}, {{"opm_mix", "0x80(128)"}}},
      {"toaplan", "generic", "Flying Shark", {"code"}, {{"opl_mix", "0x80(128)", "YM3812 mixing level"}}},
      {"toaplan", "pipibibs", "PIPI &amp; BIBI'S", {"code"}, {{"opl_mix", "0x80(128)"}}},
      {"toaplan", "slapfght", "SLAP FIGHT", {"code"},
       {{"psg1_mix", "0x40(64)", "AY-3-8910 #1 mixing level"}, {"psg2_mix", "0x40(64)", "AY-3-8910 #2 mixing level"}}},
      {"toaplan", "tigerh", "TIGER HELI", {"code"}, {{"psg1_mix", "0x40(64)"}, {"psg2_mix", "0x40(64)"}}},
      {"toaplan", "perfrman", "PERFORMAN", {"code"}, {{"psg1_mix", "0x40(64)"}, {"psg2_mix", "0x40(64)"}}},
      {"toaplan", "snowbros", "SNOW BROTHERS", {"code"}, {{"opl_mix", "0x180(384)"}}},
      {"toaplan", "wardner", "WARDNER", {"code"}, {{"opl_mix", "0x180(384)"}}},
      {"toaplan", "truxton2", "TRUXTON 2", {"code", "pcm"},
       {{"opm_mix", "0xc0(192)", "YM2151 mixing level"}, {"pcm_mix", "0x100(256)", "MSM6295 mixing level"}}},
      {"toaplan", "enmadaio", "ENMA DAIO", {"code", "pcm"},
       {{"fm_mix", "0x100(256)", "YM2151 mixing level"}, {"pcm_mix", "0x80(128)", "PCM mixing level"}}},
      {"hanafram", "snowbros2", "SNOW BROS 2", {"code", "pcm"}, {{"fm_mix", "0x100(256)"}, {"pcm_mix", "0x80(128)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const Row& r : rows) mirl_test::ExpectListedRow(list, r);
  // This title is searched for in the whole text, so the check shows that it is listed somewhere
  // but not under which row.
  EXPECT_NE(list.find("Same! Same! Same!"), std::string::npos);
}

}  // namespace

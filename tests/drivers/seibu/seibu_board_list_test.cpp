// The built program's driver list: "drivers.xml" as -list writes it names
// the Seibu rows (and the Empire City board's under "taito"), each with its
// items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;

// Titles here are the listed ones, which can differ from what the running driver reports: empcity
// is listed as EMPIRE CITY 1931 but its driver info says EMPIRE CITY, so the two sets of strings
// are not interchangeable.
TEST(SeibuBoardList, DriverListNamesTheRowsWithTheirOptions) {
  // Each row gives family, type, title, the ROM regions, then the option defaults in the list's
  // own text form, hexadecimal with the decimal value in parentheses: 0x1a0 is 256 + 160 = 416. A
  // row with a pcm region also has pcm_mix, and sdgndmps alone has a stop default.
  const std::vector<Row> rows = {
      {"seibu", "raiden", "RAIDEN", {"code", "pcm"},
       {{"opl_mix", "0x300(768)"}, {"pcm_mix", "0x1a0(416)"}, {"pcm_size", "0x10000(65536)"}}},
      {"seibu", "raiden2", "RAIDEN II", {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x2a0(672)"}, {"pcm_mix", "0xc0(192)"}, {"pcm_size", "0x80000(524288)"}}},
      {"seibu", "zeroteam", "ZERO TEAM", {"code", "pcm"},
       {{"opl_mix", "0x300(768)"}, {"pcm_mix", "0xc0(192)"}, {"pcm_size", "0x80000(524288)"}}},
      {"banpresto", "godzilla", "GODZILLA", {"code", "pcm"},
       {{"opm_mix", "0x2a0(672)"}, {"pcm_mix", "0xe0(224)"}, {"pcm_size", "0x80000(524288)"}}},
      {"banpresto", "sdgndmps", "SD GUNDAM PSYCHO SALAMANDER", {"code", "pcm"},
       {{"opm_mix", "0x2a0(672)"}, {"pcm_mix", "0x100(256)"}, {"pcm_size", "0x40000(262144)"},
        {"stop", "0x3ff(1023)"}}},
      {"tad", "toki", "TOKI", {"code", "pcm"},
       {{"opl_mix", "0x300(768)"}, {"pcm_mix", "0x100(256)"}, {"pcm_size", "0x20000(131072)"}}},
      {"sigma", "sengokmj", "SENGOKU MAHJONG", {"code", "pcm"},
       {{"opl_mix", "0x300(768)"}, {"pcm_mix", "0x1a0(416)"}, {"pcm_size", "0x20000(131072)"}}},
      {"seibu", "deadang", "DEAD ANGLE", {"code", "pcm", "pcm2"},
       {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0xe0(224)"}, {"pcm_mix", "0x100(256)"}}},
      {"seibu", "popnrun", "POP'N RUN", {"code"}, {{"opm_mix", "0x100(256)"}}},
      {"tad", "cabal", "CABAL", {"code", "pcm", "pcm2"}, {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"success", "kothello", "KYUKYOKU NO OTHELLO GAME", {"code", "pcm"},
       {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0xe0(224)"}, {"pcm_mix", "0x100(256)"}}},
      {"seibu", "wiz", "WIZ", {"code"}, {{"psg_mix", "0x20(32)"}}},
      {"seibu", "stinger", "STINGER", {"code"}, {{"psg_mix", "0x20(32)"}}},
      {"taito", "empcity", "EMPIRE CITY 1931", {"code", "pcm"},
       {{"opn1_mix", "0xc0(192)"}, {"opn2_mix", "0x90(144)"}, {"pcm_mix", "0x100(256)"}}},
      {"taito", "cshooter", "CROSS SHOOTER", {"code"}, {{"opn1_mix", "0xc0(192)"}, {"opn2_mix", "0x90(144)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // The assert ends the test when no list came back; otherwise every row would fail for that one
  // reason.
  ASSERT_FALSE(list.empty());
  // All rows are checked against the one list text, so the program's list is produced a single
  // time.
  for (const Row& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

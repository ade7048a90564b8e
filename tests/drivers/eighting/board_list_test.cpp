// The built program's driver list: "drivers.xml" as -list writes it names
// the eight Cave YMZ280B rows, the Equites row and the Battle Bakraid row,
// each with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::DriverListRow;

const std::vector<Row>& Rows() {
  static const std::vector<mirl_test::ListedOption> pcm = {{"pcm_mix", "0x100(256)"}};
  static const std::vector<Row> rows = {
      {"cave", "dfeveron", "DANGAN FEVERON", {"code", "pcm"}, pcm},
      {"cave", "ddonpach", "DODONPACHI", {"code", "pcm"}, pcm},
      {"cave", "guwange", "GUWANGE", {"code", "pcm"}, pcm},
      {"cave", "esprade", "ESP RA.DE.", {"code", "pcm"}, pcm},
      {"cave", "uopoko", "UOPOKO", {"code", "pcm"}, pcm},
      {"cave", "gaia", "GAIA CRUSADERS", {"code", "pcm"}, pcm},
      {"cave", "korokoro", "KORO KORO QUEST", {"code", "pcm"}, pcm},
      {"cave", "crusherm", "CRUSHER MAKOCHAN", {"code", "pcm"}, pcm},
      {"alpha", "equites", "EQUITES", {"code"},
       {{"msm5232_mix", "0x80(128)"}, {"msm5232_clk", "0x1ac924(1755428)"}, {"psg_mix", "0x60(96)"},
        {"dac_mix", "0x100(256)"}}},
      {"eighting", "bbakraid", "BATTLE BAKRAID", {"code", "pcm"}, pcm},
  };
  return rows;
}

TEST(YmzBoardList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  ASSERT_EQ(Rows().size(), 10u);
  mirl_test::ExpectDriverListRows(list, Rows());
}

}  // namespace

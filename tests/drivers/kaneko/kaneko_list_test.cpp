// The built program's driver list: "drivers.xml" as -list writes it names
// the Kaneko rows with their items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;

// Generates the driver list once and holds every expected row against that same text, so a changed
// title, region name or option default has to be updated here too.
TEST(KanekoBoardList, DriverListNamesTheRowsWithTheirOptions) {
  // A default is text, hex with its decimal in brackets: 0x150 is 336, 0x4650 is 18000. The option
  // label is left out for djboy and hvyunit; hvyunit also has no sample region and so no MSM6295
  // options.
  const std::vector<Row> rows = {
      {"kaneko", "airbuster", "AIR BUSTER", {"code", "pcm"},
       {{"opn_mix", "0x100(256)", "YM2203 mixing level"}, {"ssg_mix", "0x150(336)", "YM2203(SSG) mixing level"},
        {"pcm_mix", "0x150(336)", "MSM6295 mixing level"}, {"msm6295freq", "0x4650(18000)", "MSM6295 frequency"}}},
      {"kaneko", "djboy", "DJ Boy", {"code", "pcm", "pcm2"},
       {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0x150(336)"}, {"pcm_mix", "0x150(336)"},
        {"msm6295freq", "0x2328(9000)"}}},
      {"kaneko", "hvyunit", "HEAVY UNIT", {"code"}, {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0x150(336)"}}},
      {"kaneko", "galpani3", "GALS PANIC 3", {"code", "pcm"}, {{"pcm_mix", "0x100(256)", "YMZ280B mixing level"}}},
      {"kaneko", "bloodwar", "BLOOD WARRIOR", {"code", "pcm1", "pcm2"}, {{"pcm_mix", "0x100(256)", "PCM mixing level"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here, before any row is looked up in it.
  ASSERT_FALSE(list.empty());
  for (const Row& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

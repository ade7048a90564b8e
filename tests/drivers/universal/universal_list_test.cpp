// "drivers.xml" as the built player's -list writes it names every Universal
// board with its code region and its mixing levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using mirl_test::ListedOption;
using mirl_test::ListedRow;

TEST(UniversalList, DriverListNamesEveryBoard) {
  // Shared by the two Castle-type rows below, so a changed level or label here alters what both
  // expect. The value is one number in two notations, 0xc0 being 192; the middle two entries leave
  // the description at its default.
  const std::vector<ListedOption> castle = {{"dcsg1_mix", "0xc0(192)", "SN76489 #1 mixing level"},
                                            {"dcsg2_mix", "0xc0(192)"},
                                            {"dcsg3_mix", "0xc0(192)"},
                                            {"dcsg4_mix", "0xc0(192)", "SN76489 #4 mixing level"}};
  // Mr Do! can't reuse the shared options: it expects two levels, under psg names instead of dcsg.
  const std::vector<ListedRow> rows = {
      {"universal", "docastle", "Mr Do!'s Castle", {"code"}, castle},
      {"universal", "dorunrun", "Mr Do!'s RunRun", {"code"}, castle},
      {"universal", "mrdo", "Mr Do!", {"code"}, {{"psg1_mix", "0xc0(192)"}, {"psg2_mix", "0xc0(192)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // Fatal, so an empty list stops the test here instead of being searched for each row.
  ASSERT_FALSE(list.empty());
  for (const ListedRow& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

// "drivers.xml" as the built player's -list writes it names every Sunsoft
// board with its regions and mixing levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using mirl_test::ListedOption;
using mirl_test::ListedRow;

TEST(SunsoftList, DriverListNamesEveryBoard) {
  // The ikki, guiness and pettanp rows share these options, so a changed level here has to hold
  // for all three boards. A level is spelled in hexadecimal with its decimal value in brackets:
  // 0xc0 is 12 x 16 = 192.
  const std::vector<ListedOption> ikki = {{"ssg1_mix", "0xc0(192)", "SN76489 #1 mixing level"},
                                          {"ssg2_mix", "0xc0(192)", "SN76489 #2 mixing level"}};
  const std::vector<ListedRow> rows = {
      {"sunsoft", "ikki", "IKKI", {"code"}, ikki},
      {"sunsoft", "guiness", "THE GUINESS", {"code"}, ikki},
      {"sunsoft", "pettanp", "PETTANPYUU", {"code"}, ikki},
      {"sunsoft", "markham", "MARKHAM", {"code"}, {{"dcsg_mix", "0xf0(240)"}, {"dcsg2_mix", "0xf0(240)"}}},
      {"sunsoft", "shangha3", "SHANGHAI III", {"code", "pcm"},
       {{"pcm_mix", "0x100(256)", "PCM mixing level"}, {"psg_mix", "0x80(128)", "AY-3-8910 mixing level"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here, so a listing that failed shows up once and not again for
  // each row.
  ASSERT_FALSE(list.empty());
  for (const ListedRow& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

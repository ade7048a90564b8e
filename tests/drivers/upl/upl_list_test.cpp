// "drivers.xml" as the built player's -list writes it names every UPL board
// with its regions and mixing levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using mirl_test::ListedOption;
using mirl_test::ListedRow;

// Takes the driver list as text once and checks it against a table with one row per board, so a
// board missing from the list, a renamed title or a changed default level fails at its own row.
TEST(UplList, DriverListNamesEveryBoard) {
  // The default is matched as text in two bases, hexadecimal then decimal: 50h is 5 x 16 = 80.
  // Three boards share this pair.
  const std::vector<ListedOption> two_psgs = {{"psg1_mix", "0x50(80)", "AY-3-8910 mixing level"},
                                              {"psg2_mix", "0x50(80)", "AY-3-8910 mixing level"}};
  const std::vector<ListedRow> rows = {
      {"upl", "mouser", "MOUSER", {"code"}, two_psgs},
      {"upl", "ninjakun", "NINJAKUN", {"code"}, two_psgs},
      {"upl", "raiders5", "RAIDERS 5", {"code"}, two_psgs},
      {"upl", "nova2001", "NOVA 2001", {"code"}, {{"psg_mix", "0x100(256)"}}},
      {"upl", "pkunwar", "PENGINKUN WARS", {"code"}, {{"psg_mix", "0x60(96)"}}},
      {"upl", "superelephant", "Super Elephant", {"code"}, {{"ssg_mix", "0x40(64)", "YM2149 mixing level"}}},
      {"upl", "ninjakid2", "NINJA KID 2", {"code", "pcm"},
       {{"opn1_mix", "0x80(128)"}, {"opn2_mix", "0x80(128)"}, {"pcm_mix", "0x80(128)", "SAMPLES mixing level"}}},
      {"upl", "robokid", "ATOMIC ROBOKID", {"code"}, {{"opn_mix", "0x100(256)"}, {"showfm3ex", "0x0(0)"}}},
      {"upl", "tharrier", "TASK FORCE HARRIER", {"code", "pcm1", "pcm2"},
       {{"opn_mix", "0x4c0(1216)"}, {"pcm1_mix", "0x70(112)"}, {"pcm2_mix", "0x70(112)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here; otherwise each of the nine rows below would fail for the
  // same single cause.
  ASSERT_FALSE(list.empty());
  for (const ListedRow& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

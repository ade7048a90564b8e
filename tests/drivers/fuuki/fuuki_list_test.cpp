// The built program's driver list: "drivers.xml" as -list writes it names
// the Fuuki rows, each with its items and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(FuukiList, DriverListNamesTheRows) {
  const std::vector<mirl_test::ListedRow> rows = {
      {"fuuki", "fg2", "SUSUME! MILE SMILE", {"code", "pcm"}, {{"opn_mix", "0xe0(224)"}, {"ssg_mix", "0xfffffff4(-12)"}, {"opl2_mix", "0x118(280)"}, {"pcm_mix", "0x280(640)"}}},
      {"fuuki", "fg3", "ASURA BLADE", {"code", "pcm"}, {{"stop", "0x0(0)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace

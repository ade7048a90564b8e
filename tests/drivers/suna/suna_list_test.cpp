// The built program's driver list: "drivers.xml" as -list writes it names
// the SunA rows, each with its items and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(SunAList, DriverListNamesTheRows) {
  const std::vector<mirl_test::ListedRow> rows = {
      {"suna", "suna16", "ULTRA BALLOON", {"code"}, {{"opm_mix", "0xa0(160)"}, {"init_code", "0x0(0)"}}},
      {"suna", "bestbest", "BEST OF BEST", {"code"}, {{"opl_mix", "0x100(256)"}, {"psg_mix", "0x60(96)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace

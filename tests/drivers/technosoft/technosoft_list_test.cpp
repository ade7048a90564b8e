// The built program's driver list: "drivers.xml" as -list writes it names
// the Technosoft rows, each with its items and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(TechnosoftList, DriverListNamesTheRows) {
  const std::vector<mirl_test::ListedRow> rows = {
      {"technosoft", "hyperduel", "HYPER DUEL", {"code", "pcm"}, {{"opm_mix", "0xf0(240)"}, {"pcm_mix", "0x120(288)"}}},
      {"technosoft", "magerror", "MAGICAL ERROR WO SAGASE", {"code", "pcm"}, {{"opll_mix", "0x360(864)"}, {"pcm_mix", "0x120(288)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace

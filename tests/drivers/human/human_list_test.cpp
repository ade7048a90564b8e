// The built program's driver list: "drivers.xml" as -list writes it names
// the Human rows, each with its items and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(HumanList, DriverListNamesTheRows) {
  const std::vector<mirl_test::ListedRow> rows = {
      {"human", "blzntrnd", "BLAZING TORNADE", {"code", "adpcma", "adpcmb"}, {{"fm_mix", "0x0(0)"}, {"ssg_mix", "0xa(10)"}, {"adpcma_mix", "0x0(0)"}, {"adpcmb_mix", "0x0(0)"}}},
      {"human", "gstrik2", "GRAND STRIKER2", {"code", "adpcma", "adpcmb"}, {{"fm_mix", "0x0(0)"}, {"ssg_mix", "0xa(10)"}, {"adpcma_mix", "0x0(0)"}, {"adpcmb_mix", "0x0(0)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace

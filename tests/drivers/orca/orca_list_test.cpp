// The built program's driver list: "drivers.xml" as -list writes it names
// the Orca rows, each with its item and option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(OrcaList, DriverListNamesTheRows) {
  const std::vector<mirl_test::ListedRow> rows = {
      {"orca", "zodiack", "ZODIACK", {"code"}, {{"psg_mix", "0x50(80)", "AY-3-8910 mixing level"}}},
      {"orca", "dogfight", "DOG FIGHT", {"code"}, {{"psg_mix", "0x50(80)", "AY-3-8910 mixing level"}}},
      {"orca", "espial", "ESPIAL", {"code"}, {{"psg_mix", "0x50(80)", "AY-3-8910 mixing level"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace

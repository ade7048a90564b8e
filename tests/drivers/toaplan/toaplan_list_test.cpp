// The built program's driver list: "drivers.xml" as -list writes it names
// the Toaplan V25 boards with their items and option defaults.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(ToaplanList, DriverListNamesTheV25Boards) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectListedRow(list, {"toaplan", "tp", "TOAPLAN TP-XXX SYSTEM", {"code", "pcm"},
                                    {{"opm_mix", "0xa0(160)"}, {"pcm_mix", "0x60(96)"}, {"subtype", "0x0(0)"}}});
}

}  // namespace

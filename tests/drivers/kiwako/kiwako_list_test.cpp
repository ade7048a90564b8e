// "drivers.xml" as the built player's -list writes it names the Mr. Jong
// board with its code region and its two mixing levels.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(KiwakoList, DriverListNamesTheBoard) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectListedRow(list, {"kiwako",
                                    "mrjong",
                                    "MR.JONG",
                                    {"code"},
                                    {{"psg1_mix", "0x80(128)", "SN76489 #1 mixing level"},
                                     {"psg2_mix", "0x80(128)", "SN76489 #2 mixing level"}}});
}

}  // namespace

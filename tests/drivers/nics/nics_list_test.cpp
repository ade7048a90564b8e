// The built program's driver list: "drivers.xml" as -list writes it names
// the Nics row with its items and options.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(NicsList, DriverListNamesTheRow) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectListedRow(list, {"nics", "drgnbowl", "DRAGON BOWL", {"code", "pcm"},
                                    {{"opm_mix", "0x100(256)", "YM2151 mixing level"},
                                     {"pcm_mix", "0x100(256)", "MSM6295 mixing level"}}});
}

}  // namespace

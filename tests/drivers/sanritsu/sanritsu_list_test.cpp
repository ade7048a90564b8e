// The Sanritsu board in the built program's driver list ("-list").
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

// Writes the driver list for a fresh user setup and expects one row for the board, with its title,
// two file kinds and three mixing levels whose defaults show in hex and decimal; an empty list
// stops the test first.
TEST(JantotsuList, DriverListNamesTheBoard) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectListedRow(list, {"sanritsu", "jantotsu", "Jantotsu", {"code", "adpcm"},
                                    {{"dcsg0_mix", "0x80(128)", "SN76489 #0 mixing level"},
                                     {"dcsg1_mix", "0x80(128)", "SN76489 #1 mixing level"},
                                     {"adpcm_mix", "0x80(128)", "MSM5205 mixing level"}}});
}

}  // namespace

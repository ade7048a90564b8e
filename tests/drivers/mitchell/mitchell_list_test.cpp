// "drivers.xml" as the built player's -list writes it names the Mitchell
// boards: Double Wings, and the YM2413 board with its regions, levels and
// the game option.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(MitchellList, DriverListNamesTheBoard) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectListedRow(list, {"mitchell",
                                    "dblewing",
                                    "DOUBLE WINGS",
                                    {"code", "pcm"},
                                    {{"opm_mix", "0xc0(192)", "YM2151 mixing level"},
                                     {"pcm_mix", "0x180(384)", "MSM6295 mixing level"}}});
  mirl_test::ExpectListedRow(list, {"mitchell",
                                    "pang",
                                    "PANG!",
                                    {"code", "pcm"},
                                    {{"opll_mix", "0x100(256)", "YM2413 mixing level"},
                                     {"pcm_mix", "0x30(48)", "MSM6295 mixing level"},
                                     {"subtype", "0x0(0)", "driver subtype"}}});
}

}  // namespace

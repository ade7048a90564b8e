// System E and the UFO Catcher boards in the built program's driver list.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(SegaSysEUfoList, DriverListHasTheRows) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectListedRow(list, {"sega", "systeme", "SEGA SYSTEM-E", {"code"},
                                    {{"psg_mix", "0xa8(168)", "SN76496 mixing level"}}});
  mirl_test::ExpectListedRow(list, {"sega", "newufo", "UFO CATCHER", {"code"},
                                    {{"opn_mix", "0x100(256)", "YM3438 mixing level"}}});
  mirl_test::ExpectListedRow(list, {"sega", "ufo21", "UFO CATCHER21", {"code", "pcm"},
                                    {{"opn_mix", "0x100(256)", "YM3438 mixing level"},
                                     {"pcm_mix", "0x100(256)", "PCM    mixing level"}}});
}

}  // namespace

// System E, the UFO Catcher boards and the System 32 family in the built
// program's driver list (Slip Stream, on the System 32 board, under "capcom").
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

// Each row names the family, the subtype, the title, the ROM item types and the options with their
// defaults. A default is written in hexadecimal and then in decimal, so 0xa8 is followed by 168.
TEST(SegaSysEUfoList, DriverListHasTheRows) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list would fail every row below, so the test ends here with one clear failure.
  ASSERT_FALSE(list.empty());
  // The list spells this title with a hyphen, while the opened driver reports "SEGA SYSTEM E".
  mirl_test::ExpectListedRow(list, {"sega", "systeme", "SEGA SYSTEM-E", {"code"},
                                    {{"psg_mix", "0xa8(168)", "SN76496 mixing level"}}});
  // This variant has no sample chip, so its row has neither a "pcm" item nor pcm_mix; ufo21 has
  // both.
  mirl_test::ExpectListedRow(list, {"sega", "newufo", "UFO CATCHER", {"code"},
                                    {{"opn_mix", "0x100(256)", "YM3438 mixing level"}}});
  mirl_test::ExpectListedRow(list, {"sega", "ufo21", "UFO CATCHER21", {"code", "pcm"},
                                    {{"opn_mix", "0x100(256)", "YM3438 mixing level"},
                                     {"pcm_mix", "0x100(256)", "PCM    mixing level"}}});
  mirl_test::ExpectListedRow(list, {"sega", "system32", "SEGA SYSTEM 32", {"code", "pcm"},
                                    {{"opn_mix", "0x180(384)"}, {"pcm_mix", "0x100(256)"},
                                     {"code_addr", "0xe000(57344)"}, {"enable_addr", "0x0(0)"},
                                     {"stop", "0x0(0)"}}});
  mirl_test::ExpectListedRow(list, {"sega", "system_multi", "SEGA SYSTEM MULTI 32", {"code", "pcm"},
                                    {{"opn_mix", "0x180(384)"}, {"pcm_mix", "0x100(256)", "315-5560 mixing level"},
                                     {"stop", "0x0(0)"}}});
  mirl_test::ExpectListedRow(list, {"capcom", "slipstrm", "SLIP STREAM", {"code", "pcm"},
                                    {{"opn_mix", "0x180(384)"}, {"pcm_mix", "0x100(256)"}}});
}

}  // namespace

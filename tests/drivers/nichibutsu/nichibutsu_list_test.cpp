// The built program's driver list: "drivers.xml" as -list writes it names
// the Nichibutsu rows, each with its items and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

// Writes the list once and then holds it against a table of expected rows, so a changed title,
// item, option or default in these drivers has to be changed in the table too.
TEST(NichibutsuList, DriverListNamesTheRows) {
  // Each row gives family, type, title, items, then options as name, value and description. The
  // value is text holding one number twice, hex then decimal: 0x150 is 256 + 80 = 336, so both
  // halves must change together. Option names differ even for the same chip: triplew1 has opl2_mix
  // where cclimbr2 has opl_mix.
  const std::vector<mirl_test::ListedRow> rows = {
      {"nichibutsu", "terracre", "TERRA CRESTA (OPL)", {"code"},
       {{"opl_mix", "0x150(336)", "YM3526 mixing level"}, {"dac_mix", "0x100(256)", "DAC mixing level"},
        {"stop", "0x7e(126)", "stop code"}}},
      {"nichibutsu", "terracra", "TERRA CRESTA (OPN)", {"code"},
       {{"opn_mix", "0x100(256)", "YM2203 mixing level"}, {"dac_mix", "0x100(256)", "DAC mixing level"}}},
      {"nichibutsu", "cclimbr2", "CRAZY CLIMBER2", {"code"},
       {{"opl_mix", "0x150(336)", "YM3812 mixing level"}, {"dac_mix", "0x100(256)", "DAC mixing level"}}},
      {"nichibutsu", "terraf", "TERRA FORCE", {"code"},
       {{"opl_mix", "0x150(336)", "YM3812 mixing level"}, {"dac_mix", "0x100(256)", "DAC mixing level"}}},
      {"nichibutsu", "triplew1", "MAHJONG TRIPLE WARS", {"code"},
       {{"opl2_mix", "0x160(352)", "YM3812 mixing level"}, {"dac_mix", "0x100(256)", "DAC mixing level"}}},
      {"nichibutsu", "dacholer", "DACHOLER", {"code"},
       {{"psg1_mix", "0x28(40)", "AY-3-8910 #1 mixing level"}, {"psg2_mix", "0x28(40)", "AY-3-8910 #2 mixing level"},
        {"psg3_mix", "0x28(40)", "AY-3-8910 #3 mixing level"}, {"pcm_mix", "0x50(80)", "MSM5205 mixing level"}}},
      {"nichibutsu", "itaten", "ITAZURA TENSHI", {"code"},
       {{"psg1_mix", "0x28(40)", "AY-3-8910 #1 mixing level"}, {"psg2_mix", "0x28(40)", "AY-3-8910 #2 mixing level"},
        {"psg3_mix", "0x28(40)", "AY-3-8910 #3 mixing level"}}},
      {"nichibutsu", "mjsikaku", "MAHJONG SHIKAKU", {"code"}, {{"opl_mix", "0x80(128)", "YM3812 mixing level"}}},
      {"nichibutsu", "mahjong", "NICHIBUTSU MAHJONG", {"code"}, {{"psg_mix", "0x40(64)", "AY-3-8910 mixing level"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here with one failure, before the nine rows are compared with
  // nothing.
  ASSERT_FALSE(list.empty());
  // The loop runs from the table to the list, so an extra row in the list is not noticed here.
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace

// The built program's driver list: "drivers.xml" as -list writes it names
// the Data East HuC6280 and 6809 rows, the Deniam and Cross Pang boards, each
// with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;

// One table drives the whole check: a row carries the family, the type, the title, the item names
// and the options as name, printed default and, in some rows, label. When a driver's title, items
// or defaults change, its row has to change here as well.
TEST(DataEastSoundCpuBoardList, DriverListNamesTheRowsWithTheirOptions) {
  // Defaults are given in their printed form, hexadecimal first and then the signed decimal in
  // brackets, so 0x9a goes with 154. A negative level shows its 32-bit two's complement: for
  // ssg_mix at -14, 0x100000000 - 14 gives 0xfffffff2. Rows such as supbtime leave the labels out
  // and state names and defaults alone.
  const std::vector<Row> rows = {
      {"dataeast", "thndzone", "THUNDER ZONE", {"code", "pcm1", "pcm2"},
       {{"opm_mix", "0x100(256)", "YM2151 mixing level"},
        {"opn_mix", "0x9a(154)", "YM2203 mixing level"},
        {"pcm1_mix", "0xb8(184)", "MSM6295 #0 mixing level"},
        {"pcm2_mix", "0x60(96)", "MSM6295 #1 mixing level"},
        {"pcm_size", "0x20000(131072)", "MSM6295 PCM data size"}}},
      {"dataeast", "supbtime", "SUPER BURGUR TIME", {"code", "pcm1"},
       {{"opm_mix", "0x100(256)"}, {"pcm1_mix", "0xb8(184)"}, {"pcm_size", "0x20000(131072)"}}},
      {"dataeast", "deco32", "FIGHTER'S HISTORY", {"code", "pcm1", "pcm2"},
       {{"opm_mix", "0x100(256)"}, {"pcm1_mix", "0xb8(184)"}, {"pcm2_mix", "0x60(96)"},
        {"pcm_size", "0x20000(131072)"}}},
      {"dataeast", "battlera", "BATTLE RANGERS", {"code"},
       {{"opn_mix", "0x9a(154)", "YM2203 mixing level"},
        {"wsg_mix", "0xe0(224)", "HuC6208 mixing level"},
        {"pcm_mix", "0xe0(224)", "MSM5205 mixing level"}}},
      {"dataeast", "brkthru", "BREAK THRU", {"code"},
       {{"opn_mix", "0xf0(240)", "YM2203(TOTAL) mixing level"},
        {"ssg_mix", "0xfffffff2(-14)", "YM2203(SSG) mixing level"},
        {"opl_mix", "0x110(272)", "YM3526 mixing level"}}},
      {"dataeast", "exprraid", "EXPRESS RAIDER", {"code"},
       {{"opn_mix", "0xf0(240)"}, {"ssg_mix", "0xfffffff2(-14)"}, {"opl_mix", "0x110(272)"}}},
      {"dataeast", "midres", "MIDNIGHT RESISTANCE", {"code", "pcm"},
       {{"opn_mix", "0x9a(154)", "YM2203  mixing level"},
        {"opl2_mix", "0x9c(156)", "YM3812  mixing level"},
        {"pcm_mix", "0x100(256)", "MSM6295 mixing level"},
        {"pcm_size", "0x20000(131072)", "ADPCM data buffer size"}}},
      {"dataeast", "slyspy", "SECRET AGENT", {"code", "pcm"},
       {{"opn_mix", "0x9a(154)"}, {"opl2_mix", "0x9c(156)"}, {"pcm_mix", "0x100(256)"},
        {"pcm_size", "0x20000(131072)"}}},
      {"deniam", "deniam16b", "LOGIC PRO", {"code", "pcm"},
       {{"opl2_mix", "0x100(256)", "YM3812 mixing level"}, {"pcm_mix", "0x100(256)", "MSM6295 mixing level"}}},
      {"f2system", "crospang", "CROSS PANG", {"code", "pcm"},
       {{"opl_mix", "0x100(256)", "YM3812 mixing level"}, {"pcm_mix", "0x100(256)", "MSM6295 mixing level"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here, so it shows up as one plain failure instead of mismatches
  // for each of the ten rows.
  ASSERT_FALSE(list.empty());
  for (const Row& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

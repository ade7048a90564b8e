// The built program's driver list: "drivers.xml" as -list writes it names
// the SNK Z80 boards, the Alpha 68K-II and Kyros boards (Kyros under both
// "alpha" and "snk") and the Sigma boards, each with its items and option
// defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;
using Opt = mirl_test::ListedOption;

// Shared by the three rows "vangrd2", "marvins" and "tangramq", so a changed default here changes
// what all three expect. A default is text, hex first and the same number in decimal in brackets:
// 0x80 is 8 x 16 = 128.
const std::vector<Opt> kMarvinsOptions = {{"psg_mix", "0x80(128)", "AY-3-8910 mixing level"},
                                          {"wsg_mix", "0x80(128)", "Custom mixing level"}};
// Expected of both "kyros" and "sstingry". Both halves of a default must be changed together:
// 0x140 is 256 + 64 = 320.
const std::vector<Opt> kKyrosOptions = {{"opn_mix", "0x58(88)"},
                                        {"ssg_mix", "0x78(120)"},
                                        {"psg1_mix", "0x60(96)"},
                                        {"psg2_mix", "0x60(96)"},
                                        {"dac_mix", "0x140(320)"}};
// Unlike the mixing levels, "stop" is a command code, 0x14 = 16 + 4 = 20, yet it is listed in the
// same hex and decimal form.
const std::vector<Opt> kSigmaOptions = {{"psg_mix", "0xa0(160)"}, {"stop", "0x14(20)", "stop code"}};

TEST(SnkAlphaSigmaList, DriverListNamesEveryBoardRow) {
  // Each row gives the family, type, title, ROM roles and options. Titles stand as the XML text
  // has them, so the ampersand of "3526_8950" is written as an entity. The hex digits of the
  // defaults are lower case, as in 0xa6(166).
  const std::vector<Row> rows = {
      {"snk", "tnk3", "T.A.N.K", {"code"}, {{"opl_mix", "0x200(512)", "YM3526 mixing level"}}},
      {"snk", "aso", "ASO - Armord Scrum Object", {"code"}, {{"mixer", "0x80(128)"}}},
      {"snk", "3526x2", "DUAL YM3526", {"code"}, {{"ym3526_mix", "0x200(512)"}}},
      {"snk", "3526_8950", "YM3526 &amp; Y8950", {"code", "pcm"},
       {{"ym3526_mix", "0x200(512)"}, {"y8950_mix", "0x200(512)"}}},
      {"snk", "fitegolf", "FIGHTING GOLF", {"code"}, {{"ym3812_mix", "0x200(512)"}}},
      {"snk", "tdfever2", "TOUCH DOWN FEVER2", {"code", "pcm"}, {{"y8950_mix", "0x200(512)"}}},
      {"snk", "chopper", "CHOPPER I", {"code", "pcm"}, {{"y8950_mix", "0x200(512)"}, {"ym3812_mix", "0x200(512)"}}},
      {"snk", "hal21", "HAL21", {"code"}, {{"psg_mix", "0x80(128)"}}},
      {"snk", "jcross", "JUMPING CROSS", {"code"}, {{"psg_mix", "0x80(128)"}}},
      {"snk", "mainsnk", "MAIN EVENT", {"code"}, {{"psg_mix", "0x50(80)"}}},
      {"snk", "vangrd2", "VANGUARD II", {"code"}, kMarvinsOptions},
      {"snk", "marvins", "MARVIN'S MAZE", {"code"}, kMarvinsOptions},
      {"snk", "tangramq", "TANGRAM Q", {"code"}, kMarvinsOptions},
      {"snk", "jongbou", "JONGBOU", {"code"}, {{"psg_mix", "0x60(96)"}}},
      {"snk", "meijinsn", "MEIJINSEN", {"code"}, {{"psg_mix", "0x60(96)"}, {"dac_mix", "0x140(320)"}}},
      {"alpha", "68k2", "ALPHA 68K-II SYSTEM", {"code", "pcm"},
       {{"opn_mix", "0xa6(166)"}, {"opll_mix", "0x100(256)"}, {"pcm_mix", "0x180(384)"}}},
      {"alpha", "kyros", "KYROS NO YAKATA", {"code"}, kKyrosOptions},
      {"alpha", "sstingry", "SUPER STINGRAY", {"code"}, kKyrosOptions},
      {"sigma", "akazukin", "AKAZUKIN", {"code"}, kSigmaOptions},
      {"sigma", "sub", "SUBMARINE", {"code"}, kSigmaOptions},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here with one failure instead of going on to look up all twenty
  // rows.
  ASSERT_FALSE(list.empty());
  // The lookup goes from the table to the list, so a new board is checked only once it has a row
  // above.
  for (const Row& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

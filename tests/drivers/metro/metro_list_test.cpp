// "drivers.xml" as the built player's -list writes it names every Metro
// board, on the 68000 and on the uPD7810, with its two regions and its
// mixing levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using mirl_test::ListedOption;
using mirl_test::ListedRow;

// Writes the list once and looks for each expected row in that one text, so a board that changes
// its title, regions or default levels needs its row here changed too.
TEST(MetroList, DriverListNamesEveryBoard) {
  // Shared by the Mahjong boards on the 68000. Each default is spelt as the list prints it, in hex
  // with the decimal in brackets, so both halves must change together: 0x800 is 2048.
  const std::vector<ListedOption> levels = {{"opll_mix", "0x800(2048)", "YM2413 mixing level"},
                                            {"pcm_mix", "0x100(256)", "MSM6295 mixing level"}};
  const std::vector<ListedRow> rows = {
      {"metro", "dokyusei", "MAHJONG DOKYUSEI", {"code", "pcm"}, levels},
      {"metro", "dokyusp", "MAHJONG DOKYUSEI SPECIAL", {"code", "pcm"}, levels},
      {"metro", "mouja", "MOUJA", {"code", "pcm"}, {{"opll_mix", "0x200(512)"}, {"pcm_mix", "0x80(128)"}}},
      {"metro", "gakusai", "MAHJONG GAKUENSAI", {"code", "pcm"}, levels},
      {"metro", "gakusai2", "MAHJONG GAKUENSAI2", {"code", "pcm"}, levels},
      {"metro", "daitorid", "DAITORIDE", {"code", "pcm"},
       {{"opm_mix", "0x200(512)", "YM2151 mixing level"}, {"pcm_mix", "0xc0(192)", "MSM6295 mixing level"}}},
      {"metro", "dharma", "DARUMA DOUJYOU", {"code", "pcm"},
       {{"opll_mix", "0x800(2048)", "YM2413 mixing level"}, {"pcm_mix", "0xc0(192)", "MSM6295 mixing level"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here with one failure instead of one for every row.
  ASSERT_FALSE(list.empty());
  for (const ListedRow& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

// The Sega sound boards of the built program's driver list ("-list").
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using mirl_test::ListedRow;

// Compares selected rows of the list with the expected type, archive, title, ROM kinds and mixing
// options.
TEST(SegaSoundBoardsList, DriverListNamesTheBoards) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // Stops here if no list was produced, so that the rows below do not each fail for the same
  // reason.
  ASSERT_FALSE(list.empty());
  // Shared by the two titles with a pair of YM2203. Defaults are listed as text in hex and then
  // decimal, so 192 has to appear as "0xc0(192)".
  const std::vector<mirl_test::ListedOption> kOpnOptions = {
      {"opn1_mix", "0x100(256)", "YM2203 #1 (FM) mixing level"},
      {"ssg1_mix", "0xc0(192)", "YM2203 #1 (SSG) mixing level"},
      {"opn2_mix", "0x100(256)", "YM2203 #2 (FM) mixing level"},
      {"ssg2_mix", "0xc0(192)", "YM2203 #2 (SSG) mixing level"}};
  // An empty last field, as in the "pengo" row, stands for a title with no options.
  const ListedRow rows[] = {
      {"sega", "bingoc", "BINGO CIRCUS", {"code", "adpcm"},
       {{"opm_mix", "0x100(256)", "YM2151 mixing level"},
        {"pcm_mix", "0x100(256)", "ADPCM mixing level"},
        {"stop", "0x0(0)", "stop code"}}},
      {"sega", "dreamcat", "DREAM CATCHER", {"code"},
       {{"pcm_mix", "0x100(256)", "RF5C68 mixing level"}, {"stop", "0x0(0)", "stop code"}}},
      {"sega", "pengo", "PENGO", {"code", "pcm"}, {}},
      {"sega", "angelkds", "ANGEL KIDS", {"code"}, kOpnOptions},
      {"sega", "spcpstn", "SPACE POSITION", {"code"}, kOpnOptions},
  };
  for (const ListedRow& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

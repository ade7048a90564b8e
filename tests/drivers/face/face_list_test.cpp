// The built program's driver list: "drivers.xml" as -list writes it names
// the Face rows, each with its items and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(FaceList, DriverListNamesTheRows) {
  const std::vector<mirl_test::ListedRow> rows = {
      {"face", "sandscrp", "SAND SCORPION", {"code", "adpcm"}, {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0xc0(192)"}, {"pcm_mix", "0x100(256)"}}},
      {"face", "nost", "NOSTRADAMUS", {"code", "adpcm"}, {{"opnb_mix", "0x100(256)"}, {"ssg_mix", "0xc0(192)"}, {"fm_mix", "0x0(0)"}, {"adpcma_mix", "0x0(0)"}, {"adpcmb_mix", "0x0(0)"}}},
      {"wintechno", "mcatadv", "MAGICAL CAT ADV", {"code", "adpcm"}, {{"opnb_mix", "0x100(256)"}, {"ssg_mix", "0xc0(192)"}, {"fm_mix", "0x0(0)"}, {"adpcma_mix", "0x0(0)"}, {"adpcmb_mix", "0x0(0)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace

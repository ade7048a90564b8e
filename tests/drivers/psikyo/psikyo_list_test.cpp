// The built program's driver list: "drivers.xml" as -list writes it names
// the Psikyo rows, each with its items and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(PsikyoList, DriverListNamesTheRows) {
  const std::vector<mirl_test::ListedRow> rows = {
      {"psikyo", "sengoku", "SENGOKU ACE", {"code", "adpcma", "adpcmb"}, {{"adpcm_size", "0x1000000(16777216)"}}},
      {"psikyo", "gunbird", "GUN BIRD", {"code", "adpcma", "adpcmb"}, {{"adpcm_size", "0x1000000(16777216)"}}},
      {"psikyo", "s1945", "STRIKERS 1945", {"code", "pcm"}, {}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace

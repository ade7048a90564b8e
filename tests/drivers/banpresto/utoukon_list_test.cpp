// The built program's driver list: "drivers.xml" as -list writes it names
// the Utoukon rows, each with its items and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(UtoukonList, DriverListNamesTheRows) {
  const std::vector<mirl_test::ListedRow> rows = {
      {"banpresto", "utoukond", "ULTRA TOUKON DENSETU", {"code", "pcm"}, {{"fm_mix", "0x80(128)"}, {"pcm_mix", "0x250(592)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace

// The built program's driver list: "drivers.xml" as -list writes it names
// the Hebereke rows, each with its items and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

TEST(HeberekeList, DriverListNamesTheRows) {
  const std::vector<mirl_test::ListedRow> rows = {
      {"atlus", "heberpop", "Hebereke no Popoon", {"code", "pcm"}, {{"opn_mix", "0x140(320)"}, {"pcm_mix", "0x100(256)"}}},
      {"visco", "blocken", "Blocken", {"code", "pcm"}, {{"opn_mix", "0x140(320)"}, {"pcm_mix", "0x100(256)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const mirl_test::ListedRow& row : rows) mirl_test::ExpectListedRow(list, row);
}

}  // namespace

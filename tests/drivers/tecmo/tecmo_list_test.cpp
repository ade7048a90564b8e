// The built program's driver list: "drivers.xml" as -list writes it names
// every Tecmo, Video System YM2608/uPD7759, Yubis and Yunsung row of these
// boards with its items and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"tecmo", "gemini", "GEMINI WING", {"code", "pcm"}, {{"opl_mix", "0x100(256)"}, {"pcm_mix", "0xd0(208)"}}},
      {"tecmo", "rygar", "RYGAR / ARGUS NO SENSHI", {"code", "pcm"},
       {{"opl_mix", "0x100(256)", "YM3526 mixing level"}, {"pcm_mix", "0x80(128)"}}},
  };
  return rows;
}

TEST(TecmoList, DriverListNamesEveryRow) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const Row& r : Rows()) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

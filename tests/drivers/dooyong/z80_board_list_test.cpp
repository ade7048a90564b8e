// The built program's driver list: "drivers.xml" as -list writes it names
// the Capcom two-YM2203 and Tiger Road rows, the two bootleg rows and the
// seven Dooyong rows, each with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::DriverListRow;

// The table is built on the first call and kept, so the count check and the row comparison see the
// same object. A row holds the family, subtype, description, item names and option defaults.
// Defaults are spelled as hex with the decimal in brackets, so 0x150 is "0x150(336)", and
// descriptions keep their XML form, hence "&amp;".
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"capcom", "madgear", "MAD GEAR", {"code", "pcm"}, {{"opn_mix", "0x60(96)"}, {"pcm_mix", "0x150(336)"}}},
      {"capcom", "lastduel", "LAST DUEL", {"code", "pcm"}, {{"opn_mix", "0x60(96)"}}},
      {"capcom", "rushcrsh", "RUSH &amp; CRASH", {"code", "pcm"}, {{"opn_mix", "0x40(64)"}}},
      {"capcom", "blktiger", "BLACK TIGER", {"code", "pcm"}, {{"opn_mix", "0x60(96)"}}},
      {"capcom", "opn2", "GHOSTS'N GOBLINS", {"code"}, {{"opn_mix", "0x60(96)"}, {"stop", "0x0(0)"}}},
      {"capcom", "sidearms", "SIDE ARMS", {"code"}, {{"opn_mix", "0x60(96)"}}},
      {"capcom", "commando", "COMMANDO", {"code"}, {{"opn_mix", "0x60(96)"}}},
      {"capcom", "tigerroad", "TIGER ROAD", {"code", "pcm"}, {{"opn_mix", "0x80(128)"}, {"pcm_mix", "0x180(384)"}}},
      {"bootleg", "masao", "MASAO", {"code"}, {}},
      {"bootleg", "ribl", "JUMPING(RAINBOW ISLANDS BOOTLEG)", {"code"},
       {{"opn1_mix", "0xa0(160)"}, {"opn2_mix", "0xa0(160)"}}},
      {"dooyong", "lastday", "THE LAST DAY", {"code"}, {{"opn_mix", "0xa0(160)"}}},
      {"dooyong", "gulfstrm", "GULFSTORM", {"code"}, {{"opn_mix", "0xa0(160)"}}},
      {"dooyong", "pollux", "POLLUX", {"code"}, {{"opn_mix", "0xa0(160)"}}},
      {"dooyong", "bluehawk", "BLUE HAWK", {"code", "pcm"}, {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"dooyong", "superx", "SUPER-X", {"code", "pcm"}, {{"opm_mix", "0x70(112)"}, {"pcm_mix", "0x130(304)"}}},
      {"dooyong", "gundealr", "GUN DEALER", {"code"}, {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0x80(128)"}}},
      {"dooyong", "yamyam", "YAM YAM!?", {"code"}, {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0x80(128)"}}},
  };
  return rows;
}

TEST(Z80BoardList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list stops the test here, so a failed -list run is not reported as seventeen missing
  // rows.
  ASSERT_FALSE(list.empty());
  // Eight capcom, two bootleg and seven dooyong rows make 17. Adding or dropping a row means
  // changing this number too, which keeps a row from vanishing from the table unnoticed.
  ASSERT_EQ(Rows().size(), 17u);
  mirl_test::ExpectDriverListRows(list, Rows());
}

}  // namespace

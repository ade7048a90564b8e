// The built program's driver list: "drivers.xml" as -list writes it names
// the NMK rows (with Nouryoku Koujou under "tecmo") and the Raizing rows,
// each with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::DriverListRow;

// Each row gives family, type, title, items, then options with their defaults written as hex with
// the decimal in brackets, so 0x180 appears as 0x180(384). Titles are those of the list and can be
// longer than what a running driver reports: quizpani is QUIZ PANICURU FANTASY here, while its
// driver test expects QUIZ PANICURU. Quizpani also lacks the pcm2 item and option, in line with
// its single chip.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"nmk", "nmk004", "NMK004", {"irom", "code"},
       {{"opn_mix", "0x2c0(704)"}, {"ssg_mix", "0x1de(478)"}, {"pcm_mix", "0x3c(60)"}, {"bank_type", "0x0(0)"}}},
      {"nmk", "tdragon2", "THUNDER DRAGON 2", {"code", "pcm1", "pcm2"},
       {{"opn_mix", "0x5c0(1472)"}, {"pcm1_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}}},
      {"nmk", "ddealer", "DOUBLE DEALER", {"code", "pcm"}, {{"opn_mix", "0xe8(232)"}, {"ssg_mix", "0xa0(160)"}}},
      {"nmk", "bjtwin", "BOMBJACK TWIN", {"code", "pcm1", "pcm2"},
       {{"pcm1_mix", "0x180(384)"}, {"pcm2_mix", "0x180(384)"}}},
      {"nmk", "sabotenb", "SABOTEN BOMBERS", {"code", "pcm1", "pcm2"},
       {{"pcm1_mix", "0x180(384)"}, {"pcm2_mix", "0x180(384)"}}},
      {"nmk", "quizpani", "QUIZ PANICURU FANTASY", {"code", "pcm1"}, {{"pcm1_mix", "0x180(384)"}}},
      {"tecmo", "nouryoku", "NOURYOKU KOUJOU IINKAI", {"code", "pcm1", "pcm2"},
       {{"pcm1_mix", "0x180(384)"}, {"pcm2_mix", "0x180(384)"}}},
      {"raizing", "mahou", "MAHOU DAISAKUSEN", {"code", "adpcm"}, {}},
      {"raizing", "bgaregga", "BATTLE GAREGGA", {"code", "adpcm"}, {}},
      {"raizing", "batrider", "ARMED POLICE BATRIDER", {"code", "adpcm1", "adpcm2"},
       {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0xe0(224)"}}},
  };
  // The table is a function-local static, so the returned reference stays valid after the call.
  return rows;
}

TEST(NmkRaizingList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  // An empty list ends the test at the assertion below, before the rows are compared one after
  // another against nothing.
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectDriverListRows(list, Rows());
}

}  // namespace

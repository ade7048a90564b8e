// The built program's driver list: "drivers.xml" as -list writes it names
// the Jaleco and UPL Z80 boards with YM2203s and the Jaleco PSG boards, each
// with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::DriverListRow;

// The Argus, Valtric and Butasan rows share these defaults, so an edit here changes what is
// expected of all three. Each value is text that gives one number twice, as 32-bit hex and as
// signed decimal, so both halves must change together: -2 is 2^32 - 2, hence 0xfffffffe.
const std::vector<mirl_test::ListedOption> kArgusOptions = {
    {"opn_mix", "0x100(256)"}, {"ssg_mix", "0xfffffffe(-2)"}, {"showfm3ex", "0x0(0)"}};

TEST(JalecoList, DriverListNamesTheRowsWithTheirOptions) {
  // XX Mission is expected under "upl", not "jaleco", and with a second item, "code2". Only the
  // Tetris Plus 2 option carries a third string, its description.
  const std::vector<Row> rows = {
      {"jaleco", "argus", "ARGUS", {"code"}, kArgusOptions},
      {"jaleco", "tetrisp2", "TETRIS PLUS 2", {"code", "pcm"}, {{"pcm_mix", "0x100(256)", "YMZ280B mixing level"}}},
      {"jaleco", "valtric", "VALTRIC", {"code"}, kArgusOptions},
      {"jaleco", "butasan", "BUTASAN", {"code"}, kArgusOptions},
      {"jaleco", "lomakai", "MAKAI DENSETSU", {"code"}, {{"opn_mix", "0x100(256)"}}},
      {"jaleco", "momoko", "MOMOKO 120%", {"code"}, {{"fm_mix", "0x0(0)"}, {"ssg_mix", "0xfffffff9(-7)"}}},
      {"jaleco", "exerizer", "EXERIZER", {"code"},
       {{"opn1_mix", "0x100(256)"}, {"ssg1_mix", "0x280(640)"}, {"opn2_mix", "0x100(256)"}, {"ssg2_mix", "0x280(640)"}}},
      {"jaleco", "blueprnt", "BLUE PRINT", {"code"}, {{"psg_mix", "0x40(64)"}}},
      {"jaleco", "grasspin", "GRASSPIN", {"code"}, {{"psg_mix", "0x40(64)"}}},
      {"jaleco", "fcombat", "FIELD COMBAT", {"code"}, {{"psg_mix", "0xc0(192)"}}},
      {"jaleco", "citycon", "CITY CONNECTION", {"code"},
       {{"psg_mix", "0x50(80)"}, {"opn_mix", "0x30(48)"}, {"ssg_mix", "0x80(128)"}}},
      {"jaleco", "ginganin", "GINGA NINKYODEN", {"code", "pcm"}, {{"opl_mix", "0x680(1664)"}, {"psg_mix", "0x680(1664)"}}},
      {"upl", "xxmissio", "XX MISSION", {"code", "code2"}, {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0xfffffffc(-4)"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here, rather than failing once for each of the thirteen rows.
  ASSERT_FALSE(list.empty());
  // Every row is checked against the same text, so the list is written only once.
  for (const Row& r : rows) mirl_test::ExpectDriverListRow(list, r);
}

}  // namespace

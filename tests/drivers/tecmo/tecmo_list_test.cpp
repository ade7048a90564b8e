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

// The table is a function-local static, built on the first call and kept until the program ends,
// so the returned reference stays valid. Rows of four sections share it: tecmo, videosystem, yubis
// and yunsung. Item names follow the sample memories of the board, as with pcm and pcm2 for
// tecmosys or adpcma and adpcmb for hexaprs. An option may carry a description as a third string,
// as rygar's opl_mix does.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"tecmo", "gemini", "GEMINI WING", {"code", "pcm"}, {{"opl_mix", "0x100(256)"}, {"pcm_mix", "0xd0(208)"}}},
      {"tecmo", "rygar", "RYGAR / ARGUS NO SENSHI", {"code", "pcm"},
       {{"opl_mix", "0x100(256)", "YM3526 mixing level"}, {"pcm_mix", "0x80(128)"}}},
      {"tecmo", "solomon", "SOLOMON NO KAGI", {"code"}, {{"psg_mix", "0x60(96)"}}},
      {"tecmo", "tbowl", "TECMO BOWL", {"code", "pcm"}, {{"opl2_mix", "0x100(256)"}, {"pcm_mix", "0xd0(208)"}}},
      {"tecmo", "wc90", "TECMO WORLD CUP '90", {"code", "pcm"},
       {{"opna_mix", "0x100(256)"}, {"fm_mix", "0x0(0)"}, {"ssg_mix", "0x0(0)"}, {"rhythm_mix", "0x0(0)"}}},
      {"tecmo", "gaiden", "NINJA GAIDEN", {"code", "pcm"},
       {{"opn1_mix", "0x100(256)"}, {"opn2_mix", "0x100(256)"}, {"pcm_mix", "0xa8(168)"}}},
      {"tecmo", "spbactn", "SUPER PINBALL ACTION", {"code", "pcm"},
       {{"opl2_mix", "0x100(256)"}, {"pcm_mix", "0x90(144)"}}},
      {"tecmo", "tecmo16", "GANBARE GINKUN", {"code", "pcm"}, {{"opm_mix", "0xa0(160)"}, {"pcm_mix", "0x80(128)"}}},
      {"tecmo", "tecmosys", "TOUKI DENSHO", {"code", "pcm", "pcm2"},
       {{"opl3_mix", "0x110(272)"}, {"pcm_mix", "0x90(144)"}, {"pcm2_mix", "0xc0(192)"}}},
      {"videosystem", "hatris", "HATRIS", {"code", "pcm"},
       {{"opna_mix", "0x100(256)"}, {"fm_mix", "0x0(0)"}, {"ssg_mix", "0x0(0)"}, {"rhythm_mix", "0x0(0)"},
        {"adpcm_mix", "0x0(0)"}}},
      {"videosystem", "tail2nos", "SUPER FORMULA", {"code", "pcm"},
       {{"fm_mix", "0x0(0)"}, {"ssg_mix", "0x0(0)"}, {"rhythm_mix", "0x0(0)"}, {"adpcm_mix", "0x0(0)"}}},
      {"videosystem", "rabiolep", "RABIO LEPUS", {"code", "pcm"}, {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0xb0(176)"}}},
      {"yubis", "hexaprs", "HEXA PRESIDENT", {"code", "adpcma", "adpcmb"},
       {{"opnb_mix", "0x180(384)"}, {"ssg_mix", "0x40(64)"}}},
      {"yubis", "hexaprsz", "HEXA PRESIDENT(YMZ)", {"code", "pcm"}, {{"pcm_mix", "0xa0(160)"}}},
      {"yunsung", "yunsun16", "MAGIC BUBBLE", {"code", "pcm"}, {{"opl_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"yunsung", "nmg5", "MULTI 5", {"code", "pcm"}, {{"opl_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"yunsung", "pclubys", "PUZZLE CLUB", {"code", "pcm"}, {{"opl_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
  };
  return rows;
}

// The list is written once and every row is looked up in that one string, so a new driver needs
// only a new row in Rows(). Defaults are matched as text with both notations, such as 0xa8(168),
// where 10 x 16 + 8 = 168.
TEST(TecmoList, DriverListNamesEveryRow) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // Without any text no row could be found, so the test stops here instead of failing for each row
  // in turn.
  ASSERT_FALSE(list.empty());
  for (const Row& r : Rows()) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

// The built program's driver list: "drivers.xml" as -list writes it names
// the Taito YM2610 and YM2610B Z80 boards and the Gigandes board, each with
// its items and option defaults, with the YM2203 mailbox boards and the
// 68000 boards that run the game's program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::DriverListRow;

// Shared by the f2system and xsystem rows, so an edit here changes what both boards must show. A
// default is expected as text, in hexadecimal with the decimal value in brackets: 0xd6 is 13 * 16
// + 6, hence 0xd6(214).
const std::vector<mirl_test::ListedOption> kF2Options = {
    {"z80_clock", "0x3d0900(4000000)"}, {"opnb_mix", "0x100(256)"}, {"ssg_mix", "0xd6(214)"},
    {"fm_mix", "0x0(0)"},               {"adpcma_mix", "0x0(0)"},  {"adpcmb_mix", "0x0(0)"}};

// The table is built on the first call, from the test body, when kF2Options has already been
// initialised. Later calls return the same vector, so the reference stays good for the whole run.
const std::vector<Row>& Rows() {
  // The fields go by position: family, type, title, item names, then option names with their
  // defaults. The bsystem and sonicb rows state no options.
  static const std::vector<Row> rows = {
      {"taito", "dual68", "NINJA WARRIERS", {"code", "adpcma", "adpcmb"}, {{"z80_clock", "0x3d0900(4000000)"}}},
      {"taito", "f2system", "TAITO F2-SYSTEM", {"code", "adpcma", "adpcmb"}, kF2Options},
      {"taito", "bsystem", "TAITO B-SYSTEM", {"code", "adpcma", "adpcmb"}, {}},
      {"taito", "xsystem", "TAITO X-SYSTEM", {"code", "adpcma", "adpcmb"}, kF2Options},
      {"taito", "fx1a", "TAITO FX-1A", {"code", "adpcma", "adpcmb"}, {{"z80_clock", "0x3d0900(4000000)"}}},
      {"taito", "sonicb", "SONIC BLAST MAN", {"code", "adpcm"}, {}},
      {"taito", "darius", "DARIUS", {"code", "pcm"}, {{"opn_mix", "0xb0(176)"}, {"pcm_mix", "0x100(256)"}}},
      {"taito", "fhawk", "FIGHTING HAWK", {"code"}, {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0xe0(224)"}}},
      {"taito", "viofight", "VIOLENCE FIGHT", {"code", "pcm"}, {{"opn_mix", "0x100(256)"}, {"pcm_mix", "0xa0(160)"}}},
      {"taito", "masterw", "MASTER OF WEAPON", {"code"}, {{"opn_mix", "0x100(256)"}}},
      {"taito", "2mindril", "TWO MINUTE DRILL", {"code", "adpcma"}, {{"opn_mix", "0x100(256)"}}},
      {"taito", "spacegun", "SPACEGUN", {"code0", "code1", "adpcma", "adpcmb"}, {{"opnb_mix", "0x100(256)"}}},
      {"taito", "bshark", "BATTLE SHARK", {"code0", "code1", "adpcma", "adpcmb"}, {{"opnb_mix", "0x100(256)"}}},
      {"easttechnology", "gigandes", "GIGANDES", {"code", "adpcma", "adpcmb"},
       {{"opnb_mix", "0x100(256)"}, {"ssg_mix", "0xc0(192)"}, {"fm_mix", "0x0(0)"}, {"adpcma_mix", "0x0(0)"},
        {"adpcmb_mix", "0x0(0)"}}},
  };
  return rows;
}

TEST(TaitoOpnbList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here, so a failed write shows as one failure instead of one for
  // each row below.
  ASSERT_FALSE(list.empty());
  for (const Row& r : Rows()) mirl_test::ExpectDriverListRow(list, r);
}

}  // namespace

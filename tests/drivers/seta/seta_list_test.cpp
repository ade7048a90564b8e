// The built program's driver list: "drivers.xml" as -list writes it names
// the 24 Seta X1-010 rows under their nine family tags, each with its items
// and the mixing option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::DriverListRow;

// Compares the driver list written by the program with a fixed table of expected rows. The table
// is built once, on the first call, and the test passes it whole to the shared row checker after
// making sure that a list was written at all. Every row shares the same item names and the same
// option, so a title with other items or another default needs its own vectors.
const std::vector<Row>& Rows() {
  // The default is matched as text, hexadecimal first and decimal in brackets, so a change of the
  // number has to be made in both halves.
  static const std::vector<mirl_test::ListedOption> pcm = {{"pcm_mix", "0x100(256)"}};
  static const std::vector<const char*> files = {"code", "pcm"};
  static const std::vector<Row> rows = {
      {"seta", "metafox", "META FOX", files, pcm},
      {"athena", "atehate", "ATHENA NO HATENA ?", files, pcm},
      {"athena", "drgnunit", "DRAGON UNIT", files, pcm},
      {"athena", "stg", "STRIKE GUNNER S.T.G", files, pcm},
      {"athena", "daioh", "DAIOH", files, pcm},
      {"athena", "wits", "WIT'S", files, pcm},
      {"banpresto", "kamenrid", "KAMEN RIDERS CLUB BATTLE RACE", files, pcm},
      {"banpresto", "neobattl", "SD GUNDAM NEO BATTLING", files, pcm},
      {"banpresto", "gundhara", "GUNDHARA", files, pcm},
      {"banpresto", "msgundam", "MOBILE SUIT GUNDAM", files, pcm},
      {"banpresto", "grdians", "GUARDIANS", files, pcm},
      {"banpresto", "gundamex", "MOBILE SUIT GUNDAM EX REVUE", files, pcm},
      {"allumer", "madshark", "MAD SHARK", files, pcm},
      {"allumer", "magspeed", "MAGICAL SPEED", files, pcm},
      {"allumer", "blandia", "BLANDIA", files, pcm},
      {"allumer", "blandiap", "BLANDIA(PROTOTYPE)", files, pcm},
      {"allumer", "rezon", "REZON", files, pcm},
      {"allumer", "zingzip", "ZING ZING ZIP", files, pcm},
      {"tecmo", "eightfrc", "EIGHT FORCES", files, pcm},
      {"namco", "myangel", "KOSODATE QUIZ MY ANGEL", files, pcm},
      {"namco", "myangel2", "KOSODATE QUIZ MY ANGEL2", files, pcm},
      {"maboroshi", "mj4simai", "WAKAKUSAMONOGATARI MAHJONG YONSHIMAI", files, pcm},
      {"yangcheng", "wrofaero", "WAR OF AERO", files, pcm},
      {"visco", "blockcar", "BLOCK CARNIVAL", files, pcm},
  };
  return rows;
}

TEST(SetaX1List, DriverListNamesTheRowsUnderTheirTags) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  // Pins the size of the expected table itself, so a row dropped from it by accident fails here
  // instead of silently narrowing the check.
  ASSERT_EQ(Rows().size(), 24u);
  mirl_test::ExpectDriverListRows(list, Rows());
}

}  // namespace

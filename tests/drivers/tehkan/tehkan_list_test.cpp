// The built program's driver list: "drivers.xml" as -list writes it names
// every Tehkan row with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;

// Has the built program write its driver list into a temporary user setup and looks up each
// expected Tehkan row in the text. Option defaults are kept as strings because the list shows them
// in hex and decimal together, such as 0x68(104). Some options also carry their description.
TEST(TehkanBoardList, DriverListNamesEveryRowWithItsOptions) {
  const std::vector<Row> rows = {
      {"tehkan", "au", "AU", {"code"}, {{"psg_mix", "0x68(104)", "AY-3-8910 mixing level"}}},
      {"tehkan", "bombjack", "BOMB JACK", {"code"}, {{"psg_mix", "0x28(40)"}}},
      {"tehkan", "pbaction", "PINBALL ACTION", {"code"}, {{"psg_mix", "0x50(80)"}}},
      {"tehkan", "starforce", "STAR FORCE", {"code", "dac"},
       {{"dcsg_mix", "0x70(112)", "SN76489 mixing level"}, {"tone_mix", "0x60(96)", "Custom tone mixing level"}}},
      {"tehkan", "swimmer", "SWIMMER", {"code"}, {{"psg_mix", "0x80(128)"}, {"stop", "0xa0(160)", "stop code"}}},
      {"tehkan", "worldcup", "TEHKAN WORLD CUP", {"code", "pcm"},
       {{"psg1_mix", "0x40(64)", "YM2149 #0 mixing level"},
        {"psg2_mix", "0x40(64)", "YM2149 #1 mixing level"},
        {"pcm_mix", "0x73(115)", "MSM5205 mixing level"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list would make every row below fail, so stop here with a single clear failure.
  ASSERT_FALSE(list.empty());
  for (const Row& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

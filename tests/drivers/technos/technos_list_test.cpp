// The built program's driver list: "drivers.xml" as -list writes it names
// every Technos row with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;

// Each row gives the section, the driver type, the title, the item names and the options; an
// option is a name, a default and, for some, a description. Defaults are compared as text, the hex
// value followed by the same number in decimal: 0x120(288) is 1 x 256 + 32. A changed default
// therefore has to be changed here in both notations. xsleena has an empty option list.
TEST(TechnosBoardList, DriverListNamesEveryRowWithItsOptions) {
  const std::vector<Row> rows = {
      {"technos", "kuniokun", "NEKKETSU KOUHA KUNIO KUN", {"code", "pcm"},
       {{"mixer", "0x100(256)"}, {"pcm_mix", "0xc0(192)", "ADPCM mixing level"}}},
      {"technos", "nkdodge", "NEKKETSU KOUKOU DODGEBALL BU", {"code", "pcm"},
       {{"mixer", "0x120(288)", "YM3812 mixing level"}, {"pcm_mix1", "0x100(256)"}, {"pcm_mix2", "0x100(256)"}}},
      {"technos", "bigprowr", "THE BIG PRO WRESTLING!", {"code"},
       {{"psg_mix", "0x200(512)"}, {"dac_mix", "0x200(512)"}}},
      {"technos", "ssozumo", "SYUSSE OOZUMO", {"code"}, {{"psg_mix", "0x200(512)"}, {"dac_mix", "0x200(512)"}}},
      {"technos", "excthour", "EXCITING HOUR", {"code"}, {{"psg_mix", "0x200(512)"}, {"dac_mix", "0x200(512)"}}},
      {"technos", "bogeyman", "BOGEY MANOR", {"code"}, {{"psg_mix", "0x40(64)", "AY-3-8910 mixing level"}}},
      {"technos", "mystston", "MYSTERIOUS STONES", {"code"}, {{"psg_mix", "0x40(64)"}}},
      {"technos", "dogfgt", "ACROBATIC DOG-FIGHT", {"code"}, {{"psg_mix", "0x40(64)"}}},
      {"technos", "maniach", "MANIA CHALLENGE", {"code"}, {{"opl_mix", "0x200(512)"}, {"dac_mix", "0xc0(192)"}}},
      {"technos", "ddragon", "DOUBLE DRAGON", {"code", "pcm"},
       {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)", "MSM5205 mixing level"}}},
      {"technos", "ddragon2", "DOUBLE DRAGON 2", {"code", "pcm"},
       {{"opm_mix", "0x400(1024)"}, {"pcm_mix", "0x100(256)", "MSM6295 mixing level"}}},
      {"technos", "ddragon3", "DOUBLE DRAGON 3", {"code", "pcm"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x280(640)"}}},
      {"technos", "ctribe", "THE COMBATRIBES", {"code", "pcm"}, {{"opm_mix", "0x180(384)"}, {"pcm_mix", "0x100(256)"}}},
      {"technos", "shadfrce", "SHADOW FORCE", {"code", "pcm"}, {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0x190(400)"}}},
      {"technos", "xsleena", "XAIN'D SLEENA", {"code"}, {}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  // An empty list ends the test here, so the loop does not report the same cause once for every
  // row.
  ASSERT_FALSE(list.empty());
  for (const Row& r : rows) mirl_test::ExpectListedRow(list, r);
  // This title is in none of the rows above. It is looked up as plain text anywhere in the list,
  // so neither its section nor its options are compared.
  EXPECT_NE(list.find("RENEGADE"), std::string::npos);
}

}  // namespace

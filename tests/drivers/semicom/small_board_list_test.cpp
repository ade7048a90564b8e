// The built program's driver list: "drivers.xml" as -list writes it names
// the SemiCom, K1 Soft, Sesame and Hana Awase rows with their items and
// option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::ListedRow;

TEST(SmallZ80BoardList, DriverListNamesTheRowsWithTheirOptions) {
  const std::vector<Row> rows = {
      {"k1soft", "4in1boot", "PUZZLE KING", {"code", "pcm"},
       {{"opm_mix", "0x100(256)", "YM2151 mixing level"},
        {"pcm_mix", "0x100(256)", "MSM6295 mixing level"},
        {"stop_code", "0xc400(50176)", "STOP CODE"}}},
      {"semicom", "hyperpac", "HYPER PACMAN (ETC)", {"code", "pcm"},
       {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}, {"stop_code", "0xc400(50176)"}}},
      {"semicom", "cookbib3", "cookbib3", {"code", "pcm"},
       {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}, {"stop_code", "0xc400(50176)"}}},
      {"sesame", "vastar", "VASTAR", {"code"},
       {{"ssg_mix", "0x40(64)", "AY-3-8910 mixing level"}, {"stop", "0xf2(242)", "stop code"}}},
      {"seta", "hanaawas", "HANA AWASE", {"code"}, {{"psg_mix", "0x40(64)", "AY-3-8910 mixing level"}}},
  };
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const Row& r : rows) mirl_test::ExpectListedRow(list, r);
}

}  // namespace

// The built program's driver list: "drivers.xml" as -list writes it names
// every Namco row with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Options = std::vector<std::pair<const char*, const char*>>;

const Options kSystem21Options = {
    {"opm_mix", "0x180(384)"}, {"pcm_mix", "0x100(256)"}, {"codeaddr", "0x7100(28928)"}, {"stop", "0x0(0)"}};

Options System2Options() {
  Options options = kSystem21Options;
  options.push_back({"fortrax", "0x0(0)"});
  return options;
}

const std::vector<mirl_test::DriverListRow>& Rows() {
  static const std::vector<mirl_test::DriverListRow> rows = {
      {"namco", "system1", "NAMCO SYSTEM-1", {"code"}, {{"stop", "0xaf(175)"}}},
      {"namco", "system2", "NAMCO SYSTEM-2", {"code", "pcm"}, System2Options()},
      {"namco", "system21", "NAMCO SYSTEM-21", {"code", "pcm"}, kSystem21Options},
      {"namco", "system21b", "NAMCO SYSTEM-21 (B-Type)", {"code", "pcm"}, kSystem21Options},
      {"namco", "system86", "NAMCO SYSTEM-86", {"code", "pcm"}, {{"opmaddr", "0x2800(10240)"}}},
      {"namco", "tceptor", "THUNDER CEPTOR", {"main", "sub", "mcu"},
       {{"opm_mix", "0x100(256)"}, {"c30_mix", "0x100(256)"}, {"dac_mix", "0x100(256)"}}},
      {"namco", "wsg63701", "PAC LAND", {"code", "pcm"}, {{"baraduke", "0x0(0)"}, {"seq_type", "0x0(0)"}}},
      {"namco", "wsg6809", "MAPPY", {"code", "pcm"},
       {{"irq_enable_addr", "0x0(0)"}, {"irq_disable_addr", "0x0(0)"}, {"snd_enable_addr", "0x0(0)"},
        {"seq_type", "0x0(0)"}}},
      {"namco", "wsgz80", "GALAGA", {"code", "pcm"}, {{"seq_addr", "0x0(0)"}}},
      {"namco", "rallyx", "RALLY X", {"code", "pcm"}, {}},
      {"namco", "nrallyx", "NEW RALLY X", {"code", "pcm"}, {{"bootleg", "0x1(1)"}}},
      {"namco", "pacman", "PACMAN", {"code", "pcm"}, {}},
      {"namco", "jrpacman", "JR. PACMAN", {"code", "pcm"}, {}},
      {"namco", "pp", "POLE POSITION", {"code", "pcm"}, {}},
      {"namco", "pp2", "POLE POSITION 2", {"code", "pcm"}, {}},
      {"namco", "sweetland", "SWEET LAND", {"code"}, {{"opn_mix", "0x80(128)"}, {"ssg_mix", "0x40(64)"}}},
  };
  return rows;
}

TEST(NamcoBoardList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectDriverListRows(list, Rows());
}

}  // namespace

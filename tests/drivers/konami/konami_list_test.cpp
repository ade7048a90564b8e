// The built program's driver list: "drivers.xml" as -list writes it names
// every Konami row of the Twin16, 007232 and two-007232 boards with its
// items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

using Row = mirl_test::DriverListRow;

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"konami", "twin16",
       "TWIN16 SYSTEM",
       {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x2e0(736)"}, {"pcm_mix", "0x100(256)"}, {"pcm2_mix", "0x100(256)"}}},
      {"konami", "thundercross", "THUNDER CROSS", {"code"}, {{"opm_mix", "0x120(288)"}}},
      {"konami", "salamander",
       "SALAMANDER",
       {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}, {"pcm2_mix", "0x1e8(488)"}}},
      {"konami", "blkpanther", "BLACK PANTHER", {"code", "pcm"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "tmnt",
       "Teenage Mutant Ninja Turtles",
       {"code", "pcm", "pcm2", "pcm3"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}, {"pcm3_mix", "0x100(256)"}}},
      {"konami", "88games",
       "88 GAMES",
       {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}}},
      {"konami", "hcrash",
       "HYPER CRASH",
       {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}, {"pcm2_mix", "0x1e8(488)"}}},
      {"konami", "ajax", "A-JAX", {"code", "pcm", "pcm2"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "flakattack", "FLAK ATTACK", {"code", "pcm"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "gradius3", "GRADIUS III", {"code", "pcm"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "scontra", "SUPER CONTRA", {"code", "pcm"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "weclemans", "WEC Le Mans 24", {"code", "pcm"}, {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}}},
      {"konami", "mainevt", "MAIN EVENT", {"code", "pcm", "pcm2"}, {{"pcm1_mix", "0xa0(160)"}, {"pcm2_mix", "0x150(336)"}}},
      {"konami", "bottom9",
       "BOTTOM OF THE NINTH",
       {"code", "pcm1", "pcm2"},
       {{"pcm1_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}}},
      {"konami", "spy",
       "S.P.Y.",
       {"code", "pcm1", "pcm2"},
       {{"opl_mix", "0x300(768)"}, {"pcm1_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}}},
      {"konami", "chqflag",
       "CHEQUERED FLAG",
       {"code", "pcm", "pcm2"},
       {{"opm_mix", "0x120(288)"}, {"pcm_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}}},
      {"konami", "crimfght", "CRIME FIGHTERS", {"code", "pcm"}, {{"opm_mix", "0x200(512)"}, {"pcm_mix", "0x130(304)"}}},
      {"konami", "hotchase",
       "HOT CHASE",
       {"code", "pcm1", "pcm2", "pcm3"},
       {{"pcm_lpf_freq", "0x0(0)"}, {"pcm_lpf_order", "0x0(0)"}}},
  };
  return rows;
}

TEST(KonamiBoardList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  for (const Row& r : Rows()) {
    SCOPED_TRACE(r.subtype);
    mirl_test::ExpectDriverListRow(list, r);
  }
}

}  // namespace

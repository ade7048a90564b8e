// The Sega arcade boards in the built program's driver list ("-list"): every
// subtype under "sega", and the Out Run bootleg set under "bootleg".
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

std::string Family(const std::string& list, const std::string& tag) {
  const size_t at = list.find("<driver><name>" + tag + "</name>");
  if (at == std::string::npos) return {};
  return list.substr(at, list.find("</driver>", at) - at);
}

TEST(SegaArcadeList, DriverListNamesTheArcadeSubtypes) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  const std::string sega = Family(list, "sega");
  ASSERT_FALSE(sega.empty());
  for (const char* subtype : {"system16a", "system16b", "eropm", "shangon", "aburner", "outrun", "toutrun", "gforce",
                              "pdrift", "spmonaco", "hangon", "sharrier", "eropn", "eropnx2", "system24", "system18", "system32", "system_multi", "pico"})
    EXPECT_NE(sega.find(std::string("<subtype><name>") + subtype + "</name>"), std::string::npos) << subtype;
  // Slip Stream, on the System 32 board, is Capcom's.
  EXPECT_NE(Family(list, "capcom").find("<subtype><name>slipstrm</name>"), std::string::npos);
  const std::string bootleg = Family(list, "bootleg");
  const size_t outrun = bootleg.find("<subtype><name>outrun</name>");
  ASSERT_NE(outrun, std::string::npos);
  const std::string row = bootleg.substr(outrun, bootleg.find("</subtype>", outrun) - outrun);
  EXPECT_NE(row.find("OUT RUN (BOOTLEG SET)"), std::string::npos) << row;
  EXPECT_NE(row.find("<option><name>pcm_mix</name><value>0x88(136)</value>"), std::string::npos) << row;
  // The System 16B board types are the option's notes.
  const size_t s16b = sega.find("<subtype><name>system16b</name>");
  const std::string row16b = sega.substr(s16b, sega.find("</subtype>", s16b) - s16b);
  EXPECT_NE(row16b.find("0x5797"), std::string::npos) << row16b;
}

}  // namespace

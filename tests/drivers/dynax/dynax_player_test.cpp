// The driver list the built player writes with -list: the "dynax" family's
// 68000 and Z80 rows, and the "sega" family's cartridge-console rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/player_process.h"
#include "tests/support/user_setup.h"

namespace {

// The text of one family's <driver> element.
std::string Family(const std::string& list, const std::string& name) {
  // Matches the two tags back to back, so a family whose name merely contains `name` is not taken.
  // A family that is absent gives an empty string.
  const size_t at = list.find("<driver><name>" + name + "</name>");
  if (at == std::string::npos) return {};
  // The text ends before the closing tag; if that tag were missing, the length would be clamped
  // and the rest of the list returned.
  return list.substr(at, list.find("</driver>", at) - at);
}
// The text of one <subtype> element of a family.
std::string Row(const std::string& family, const std::string& subtype) {
  // Searching inside one family's text keeps a subtype of the same name in another family from
  // matching.
  const size_t at = family.find("<subtype><name>" + subtype + "</name>");
  if (at == std::string::npos) return {};
  return family.substr(at, family.find("</subtype>", at) - at);
}

TEST(DynaxPlayer, DriverListNamesTheDynaxAndConsoleRows) {
  mirl_test::UserSetup user;
  // The run gets a title file with no games in it, so the driver list does not depend on the
  // user's own titles.
  user.temp.write("mirl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n</gamelist>\n");
  user.Config("title_file", user.file("mirl.xml"));
  std::string err;
  ASSERT_EQ(mirl_test::run_player({{"-list", "-ini", user.WriteIni()}, user.root(), {"MIRL_QUIT_AFTER_MS=300"}}, &err,
                                  90000),
            0)
      << err;
  const std::string list = user.temp.read("drivers.xml");

  const std::string dynax = Family(list, "dynax");
  ASSERT_FALSE(dynax.empty());
  size_t count = 0;
  // Resuming one character past a match is enough to find the next tag without counting the same
  // one twice.
  for (size_t at = dynax.find("<subtype>"); at != std::string::npos; at = dynax.find("<subtype>", at + 1)) ++count;
  // There are 21 Z80 rows and four 68000 rows.
  EXPECT_EQ(count, 21u + 4u);
  struct Expected {
    std::string subtype;
    std::vector<std::string> parts;
  } rows[] = {
      {"hanakanz",
       {"<description>HANA KANZASHI</description>", "<file><name>code</name>", "<file><name>pcm</name>",
        "<option><name>opll_mix</name><value>0x100(256)</value>",
        "<option><name>pcm_mix</name><value>0x80(128)</value>"}},
      {"hginga", {"<description>HANA GINGA</description>", "<option><name>psg_mix</name><value>0x50(80)</value>"}},
      {"mymyster", {"<description>SEKAI NO SHINPI</description>", "<description>YM2149 mixing level</description>"}},
      {"mjflove", {"<description>FANTASIC LOVE</description>", "<description>YMZ284 mixing level</description>"}},
      {"quiz365", {"<description>QUIZ 365</description>", "<option><name>ssg_mix</name><value>0x80(128)</value>"}},
  };
  for (const Expected& r : rows) {
    const std::string row = Row(dynax, r.subtype);
    ASSERT_FALSE(row.empty()) << r.subtype;
    // Parts are looked up one by one within the row, so neither their order nor additional options
    // matter.
    for (const std::string& part : r.parts) EXPECT_NE(row.find(part), std::string::npos) << r.subtype << ": " << part;
  }
  EXPECT_EQ(Row(dynax, "hginga").find("<file><name>pcm</name>"), std::string::npos);
  // The list spells this subtype "mymyster", while the factory answers to "mjmyster"; the test
  // holds the two spellings apart.
  EXPECT_TRUE(Row(dynax, "mjmyster").empty());

  const std::string sega = Family(list, "sega");
  for (const char* subtype : {"sg1000", "sms", "gamegear"})
    EXPECT_NE(Row(sega, subtype).find("<file><name>code</name>"), std::string::npos) << subtype;
  EXPECT_NE(Row(sega, "sms").find("<option><name>opll_mix</name><value>0x290(656)</value>"), std::string::npos);
}

}  // namespace

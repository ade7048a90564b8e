// The built program's driver list: "drivers.xml" as -list writes it names
// the Capcom two-YM2203 and Tiger Road rows, the two bootleg rows and the
// seven Dooyong rows, each with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/driver_list.h"
#include "tests/support/user_setup.h"

namespace {

struct Row {
  const char* family;
  const char* subtype;
  const char* description;
  std::vector<const char*> files;
  std::vector<std::pair<const char*, const char*>> options;  // name, value as listed
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"capcom", "madgear", "MAD GEAR", {"code", "pcm"}, {{"opn_mix", "0x60(96)"}, {"pcm_mix", "0x150(336)"}}},
      {"capcom", "lastduel", "LAST DUEL", {"code", "pcm"}, {{"opn_mix", "0x60(96)"}}},
      {"capcom", "rushcrsh", "RUSH &amp; CRASH", {"code", "pcm"}, {{"opn_mix", "0x40(64)"}}},
      {"capcom", "blktiger", "BLACK TIGER", {"code", "pcm"}, {{"opn_mix", "0x60(96)"}}},
      {"capcom", "opn2", "GHOSTS'N GOBLINS", {"code"}, {{"opn_mix", "0x60(96)"}, {"stop", "0x0(0)"}}},
      {"capcom", "sidearms", "SIDE ARMS", {"code"}, {{"opn_mix", "0x60(96)"}}},
      {"capcom", "commando", "COMMANDO", {"code"}, {{"opn_mix", "0x60(96)"}}},
      {"capcom", "tigerroad", "TIGER ROAD", {"code", "pcm"}, {{"opn_mix", "0x80(128)"}, {"pcm_mix", "0x180(384)"}}},
      {"bootleg", "masao", "MASAO", {"code"}, {}},
      {"bootleg", "ribl", "JUMPING(RAINBOW ISLANDS BOOTLEG)", {"code"},
       {{"opn1_mix", "0xa0(160)"}, {"opn2_mix", "0xa0(160)"}}},
      {"dooyong", "lastday", "THE LAST DAY", {"code"}, {{"opn_mix", "0xa0(160)"}}},
      {"dooyong", "gulfstrm", "GULFSTORM", {"code"}, {{"opn_mix", "0xa0(160)"}}},
      {"dooyong", "pollux", "POLLUX", {"code"}, {{"opn_mix", "0xa0(160)"}}},
      {"dooyong", "bluehawk", "BLUE HAWK", {"code", "pcm"}, {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0x100(256)"}}},
      {"dooyong", "superx", "SUPER-X", {"code", "pcm"}, {{"opm_mix", "0x70(112)"}, {"pcm_mix", "0x130(304)"}}},
      {"dooyong", "gundealr", "GUN DEALER", {"code"}, {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0x80(128)"}}},
      {"dooyong", "yamyam", "YAM YAM!?", {"code"}, {{"opn_mix", "0x100(256)"}, {"ssg_mix", "0x80(128)"}}},
  };
  return rows;
}

TEST(Z80BoardList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  ASSERT_EQ(Rows().size(), 17u);
  for (const Row& r : Rows()) {
    SCOPED_TRACE(std::string(r.family) + "/" + r.subtype);
    const size_t family = list.find(std::string("<driver><name>") + r.family + "</name>");
    ASSERT_NE(family, std::string::npos);
    const size_t at = list.find(std::string("<subtype><name>") + r.subtype + "</name><descriptions><description>" +
                                    r.description + "</description>",
                                family);
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at, list.find("</driver>", family));
    const std::string row = list.substr(at, list.find("</subtype>", at) - at);
    for (const char* file : r.files)
      EXPECT_NE(row.find(std::string("<file><name>") + file + "</name>"), std::string::npos) << file;
    size_t listed = 0;
    for (size_t o = row.find("<option>"); o != std::string::npos; o = row.find("<option>", o + 1)) ++listed;
    EXPECT_EQ(listed, r.options.size()) << row;
    for (const auto& [name, value] : r.options)
      EXPECT_NE(row.find(std::string("<option><name>") + name + "</name><value>" + value + "</value>"),
                std::string::npos)
          << name << " in " << row;
  }
}

}  // namespace

// The built program's driver list: "drivers.xml" as -list writes it names
// the NMK rows (with Nouryoku Koujou under "tecmo") and the Raizing rows,
// each with its items and option defaults.
#include <gtest/gtest.h>

#include <string>
#include <utility>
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
      {"nmk", "nmk004", "NMK004", {"irom", "code"},
       {{"opn_mix", "0x2c0(704)"}, {"ssg_mix", "0x1de(478)"}, {"pcm_mix", "0x3c(60)"}, {"bank_type", "0x0(0)"}}},
      {"nmk", "tdragon2", "THUNDER DRAGON 2", {"code", "pcm1", "pcm2"},
       {{"opn_mix", "0x5c0(1472)"}, {"pcm1_mix", "0x80(128)"}, {"pcm2_mix", "0x80(128)"}}},
      {"nmk", "ddealer", "DOUBLE DEALER", {"code", "pcm"}, {{"opn_mix", "0xe8(232)"}, {"ssg_mix", "0xa0(160)"}}},
      {"nmk", "bjtwin", "BOMBJACK TWIN", {"code", "pcm1", "pcm2"},
       {{"pcm1_mix", "0x180(384)"}, {"pcm2_mix", "0x180(384)"}}},
      {"nmk", "sabotenb", "SABOTEN BOMBERS", {"code", "pcm1", "pcm2"},
       {{"pcm1_mix", "0x180(384)"}, {"pcm2_mix", "0x180(384)"}}},
      {"nmk", "quizpani", "QUIZ PANICURU FANTASY", {"code", "pcm1"}, {{"pcm1_mix", "0x180(384)"}}},
      {"tecmo", "nouryoku", "NOURYOKU KOUJOU IINKAI", {"code", "pcm1", "pcm2"},
       {{"pcm1_mix", "0x180(384)"}, {"pcm2_mix", "0x180(384)"}}},
      {"raizing", "mahou", "MAHOU DAISAKUSEN", {"code", "adpcm"}, {}},
      {"raizing", "bgaregga", "BATTLE GAREGGA", {"code", "adpcm"}, {}},
      {"raizing", "batrider", "ARMED POLICE BATRIDER", {"code", "adpcm1", "adpcm2"},
       {{"opm_mix", "0x100(256)"}, {"pcm_mix", "0xe0(224)"}}},
  };
  return rows;
}

TEST(NmkRaizingList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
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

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

// One expected entry. The test treats files as a minimum but options as the full set, because it
// also compares how many options the entry holds.
struct Row {
  const char* subtype;
  const char* description;  // the first title
  std::vector<const char*> files;
  Options options;  // name, value as listed
};

// Used by the system21 and system21b rows and copied into System2Options, so an edit here changes
// what three rows expect.
const Options kSystem21Options = {
    {"opm_mix", "0x180(384)"}, {"pcm_mix", "0x100(256)"}, {"codeaddr", "0x7100(28928)"}, {"stop", "0x0(0)"}};

// Values are compared as text, so the hexadecimal and the decimal form must both match: 0x400000
// is 4194304, or 4 MB.
const Options kMcuOptions = {{"pcm_mix", "0x100(256)"}, {"pcm_size", "0x400000(4194304)"}};

const Options kH8Options = {{"pcm_mix", "0x100(256)"}, {"pcm_size", "0x1000000(16777216)"}};

Options System2Options() {
  Options options = kSystem21Options;
  options.push_back({"fortrax", "0x0(0)"});
  return options;
}

// The table is built on the first call and then reused. A row with an empty option list, such as
// rallyx, still checks something: its entry must hold no option at all.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"system1", "NAMCO SYSTEM-1", {"code"}, {{"stop", "0xaf(175)"}}},
      {"system2", "NAMCO SYSTEM-2", {"code", "pcm"}, System2Options()},
      {"system21", "NAMCO SYSTEM-21", {"code", "pcm"}, kSystem21Options},
      {"system21b", "NAMCO SYSTEM-21 (B-Type)", {"code", "pcm"}, kSystem21Options},
      {"system86", "NAMCO SYSTEM-86", {"code", "pcm"}, {{"opmaddr", "0x2800(10240)"}}},
      {"tceptor", "THUNDER CEPTOR", {"main", "sub", "mcu"},
       {{"opm_mix", "0x100(256)"}, {"c30_mix", "0x100(256)"}, {"dac_mix", "0x100(256)"}}},
      {"wsg63701", "PAC LAND", {"code", "pcm"}, {{"baraduke", "0x0(0)"}, {"seq_type", "0x0(0)"}}},
      {"wsg6809", "MAPPY", {"code", "pcm"},
       {{"irq_enable_addr", "0x0(0)"}, {"irq_disable_addr", "0x0(0)"}, {"snd_enable_addr", "0x0(0)"},
        {"seq_type", "0x0(0)"}}},
      {"wsgz80", "GALAGA", {"code", "pcm"}, {{"seq_addr", "0x0(0)"}}},
      {"rallyx", "RALLY X", {"code", "pcm"}, {}},
      {"nrallyx", "NEW RALLY X", {"code", "pcm"}, {{"bootleg", "0x1(1)"}}},
      {"pacman", "PACMAN", {"code", "pcm"}, {}},
      {"jrpacman", "JR. PACMAN", {"code", "pcm"}, {}},
      {"pp", "POLE POSITION", {"code", "pcm"}, {}},
      {"pp2", "POLE POSITION 2", {"code", "pcm"}, {}},
      {"sweetland", "SWEET LAND", {"code"}, {{"opn_mix", "0x80(128)"}, {"ssg_mix", "0x40(64)"}}},
      {"nb1", "NAMCO NB-1", {"bios", "code", "pcm"}, kMcuOptions},
      {"system11", "NAMCO SYSTEM-11", {"bios", "code", "pcm"}, kMcuOptions},
      {"system22", "NAMCO SYSTEM-22", {"bios", "code", "pcm"}, kMcuOptions},
      {"system12", "NAMCO SYSTEM-12", {"code", "pcm"}, kH8Options},
      {"nd1", "NAMCO ND-1", {"code", "pcm"}, kH8Options},
      {"na1", "NAMCO NA-1", {"code", "pcm"}, {{"pcm_mix", "0x100(256)"}, {"subtype", "0x0(0)"}}},
  };
  return rows;
}

TEST(NamcoBoardList, DriverListNamesTheRowsWithTheirOptions) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  // Searching from the start of this family's element keeps a subtype of the same name in an
  // earlier family from matching.
  const size_t family = list.find("<driver><name>namco</name>");
  ASSERT_NE(family, std::string::npos);
  const size_t family_end = list.find("</driver>", family);
  for (const Row& r : Rows()) {
    SCOPED_TRACE(r.subtype);
    // The search text runs from the subtype's name straight into its first description, so a title
    // that is listed but not first fails too.
    const size_t at = list.find(std::string("<subtype><name>") + r.subtype + "</name><descriptions><description>" +
                                    r.description + "</description>",
                                family);
    ASSERT_NE(at, std::string::npos);
    // A match past the family's closing tag belongs to a later family.
    ASSERT_LT(at, family_end);
    // Cutting the text at the subtype's closing tag keeps the items and options of the following
    // rows from satisfying the checks below.
    const std::string row = list.substr(at, list.find("</subtype>", at) - at);
    for (const char* file : r.files)
      EXPECT_NE(row.find(std::string("<file><name>") + file + "</name>"), std::string::npos) << file;
    size_t listed = 0;
    // Searching again from o + 1 steps past the tag just counted; from o itself the same tag would
    // be found without end.
    for (size_t o = row.find("<option>"); o != std::string::npos; o = row.find("<option>", o + 1)) ++listed;
    // The lookups below catch a missing or changed option, and this count catches one that the
    // table does not name.
    EXPECT_EQ(listed, r.options.size()) << row;
    for (const auto& [name, value] : r.options)
      EXPECT_NE(row.find(std::string("<option><name>") + name + "</name><value>" + value + "</value>"),
                std::string::npos)
          << name << " in " << row;
  }
}

}  // namespace

// The two-processor Mega Drive player in the built program: the driver list
// it writes with -list names the 251 "megadrive" records with their options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/player_process.h"
#include "tests/support/user_setup.h"

namespace {

// Runs the built player as a separate process on a fresh user directory. The empty game list
// written here serves as its title file, so the titles looked for below do not come from that
// file. The exit code must be 0 within the 90-second wait, after which drivers.xml is read from
// the temporary directory.
TEST(MegaDrivePlayer, DriverListNamesTheRecordsWithTheirOptions) {
  mirl_test::UserSetup user;
  user.temp.write("mirl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n</gamelist>\n");
  user.Config("title_file", user.file("mirl.xml"));
  mirl_test::PlayerProcess player;
  mirl_test::PlayerProcess::Options options;
  options.args = {"-list", "-ini", user.WriteIni()};
  options.cwd = user.root();
  options.env = {"MIRL_QUIT_AFTER_MS=300"};
  ASSERT_TRUE(player.Start(options));
  ASSERT_EQ(player.Wait(90000), 0) << player.Stderr();
  const std::string list = user.temp.read("drivers.xml");
  const size_t family = list.find("<driver><name>megadrive</name>");
  ASSERT_NE(family, std::string::npos);
  const size_t end = list.find("</driver>", family);
  // The search is cut to this driver's own element, because counting in the whole list would add
  // in the subtypes of other drivers.
  const std::string rows = list.substr(family, end - family);
  size_t count = 0;
  // Each search starts one character past the last hit, otherwise it would find the same tag
  // forever. The expected total is 314.
  for (size_t at = rows.find("<subtype>"); at != std::string::npos; at = rows.find("<subtype>", at + 1)) ++count;
  EXPECT_EQ(count, 251u + 63u);  // the 68000 player's and the Z80-only player's
  const size_t ps4 = rows.find("<subtype><name>ps4</name>");
  ASSERT_NE(ps4, std::string::npos);
  // The row ends at the first closing tag after ps4, so a title or option in a later record cannot
  // satisfy the checks.
  const std::string row = rows.substr(ps4, rows.find("</subtype>", ps4) - ps4);
  EXPECT_NE(row.find("PHANTASY STAR  - The end of the millennium - (Genesis)"), std::string::npos) << row;
  EXPECT_NE(row.find("<file><name>code</name>"), std::string::npos);
  for (const char* option : {"<option><name>opn_mix</name><value>0x130(304)</value>",
                             "<option><name>ssg_mix</name><value>0x80(128)</value>",
                             "<option><name>dac_mix</name><value>0x130(304)</value>",
                             "<option><name>showfm3ex</name><value>0x0(0)</value>",
                             "<option><name>sub_divs</name><value>0x14(20)</value>",
                             "<option><name>pcm_lpf_freq</name><value>0x0(0)</value>",
                             "<option><name>pcm_lpf_order</name><value>0x0(0)</value>"})
    EXPECT_NE(row.find(option), std::string::npos) << option;
}

}  // namespace

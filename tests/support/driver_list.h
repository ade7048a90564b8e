// The driver list as a user gets it: the built player started with -list in
// a scratch set-up with an empty title list writes "drivers.xml" there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/player_process.h"
#include "tests/support/user_setup.h"

namespace mirl_test {

// The text of "drivers.xml"; empty, with the failure added to the test,
// when the player did not start or end cleanly.
inline std::string WriteDriverList(UserSetup& user) {
  user.temp.write("mirl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n</gamelist>\n");
  user.Config("title_file", user.file("mirl.xml"));
  PlayerProcess player;
  PlayerProcess::Options options;
  options.args = {"-list", "-ini", user.WriteIni()};
  options.cwd = user.root();
  options.env = {"MIRL_QUIT_AFTER_MS=300"};
  if (!player.Start(options)) {
    ADD_FAILURE() << "the player did not start";
    return {};
  }
  const int status = player.Wait(90000);
  if (status != 0) {
    ADD_FAILURE() << "the player ended with " << status << ": " << player.Stderr();
    return {};
  }
  return user.temp.read("drivers.xml");
}

// One subtype's row as "drivers.xml" should hold it: its first title, its
// file regions and exactly these options with their values as listed
// ("0x120(288)").
struct DriverListRow {
  const char* subtype;
  const char* description;
  std::vector<const char*> files;
  std::vector<std::pair<const char*, const char*>> options;
};

// Checks `row` inside the <driver> block of `family` in the list's text.
inline void ExpectDriverListRow(const std::string& list, const std::string& family, const DriverListRow& r) {
  const size_t block = list.find("<driver><name>" + family + "</name>");
  ASSERT_NE(block, std::string::npos) << family;
  const size_t at = list.find(std::string("<subtype><name>") + r.subtype + "</name><descriptions><description>" +
                                  r.description + "</description>",
                              block);
  ASSERT_NE(at, std::string::npos) << r.subtype;
  ASSERT_LT(at, list.find("</driver>", block)) << r.subtype;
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

}  // namespace mirl_test

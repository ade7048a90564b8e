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

// One subtype row as "drivers.xml" lists it: its description, file regions
// and options with their values as listed ("0xa0(160)").
struct DriverListRow {
  const char* family;
  const char* subtype;
  const char* description;
  std::vector<const char*> files;
  std::vector<std::pair<const char*, const char*>> options;
};

// Each row under its family, with its files and exactly its options.
inline void ExpectDriverListRows(const std::string& list, const std::vector<DriverListRow>& rows) {
  for (const DriverListRow& r : rows) {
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

}  // namespace mirl_test

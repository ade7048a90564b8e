// The driver list as a user gets it: the built player started with -list in
// a scratch set-up with an empty title list writes "drivers.xml" there.
#pragma once

#include <gtest/gtest.h>

#include <string>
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

// One subtype row of the list as it should read: its first description,
// its file regions and exactly these options (the value as listed, e.g.
// "0x100(256)", and, when given, the first description).
struct ListedOption {
  const char* name;
  const char* value;
  const char* description = nullptr;
};
struct ListedRow {
  const char* family;
  const char* subtype;
  const char* description;
  std::vector<const char*> files;
  std::vector<ListedOption> options;
};

inline void ExpectListedRow(const std::string& list, const ListedRow& r) {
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
  for (const ListedOption& o : r.options) {
    std::string text = std::string("<option><name>") + o.name + "</name><value>" + o.value + "</value>";
    if (o.description) text += std::string("<descriptions><description>") + o.description + "</description>";
    EXPECT_NE(row.find(text), std::string::npos) << o.name << " in " << row;
  }
}

// The same row check under the name the Taito and Konami list tests use.
using DriverListRow = ListedRow;
inline void ExpectDriverListRow(const std::string& list, const ListedRow& r) { ExpectListedRow(list, r); }
inline void ExpectDriverListRows(const std::string& list, const std::vector<ListedRow>& rows) {
  for (const ListedRow& r : rows) ExpectListedRow(list, r);
}

}  // namespace mirl_test

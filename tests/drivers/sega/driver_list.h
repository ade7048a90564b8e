// The built program's driver list: "drivers.xml" as `mirl -list` writes it
// for a user with an empty title list.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/player_process.h"
#include "tests/support/user_setup.h"

namespace segatest {

// The list's text; empty (with a failure) when the program did not run.
inline std::string ReadDriverList() {
  mirl_test::UserSetup user;
  user.temp.write("mirl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n</gamelist>\n");
  user.Config("title_file", user.file("mirl.xml"));
  mirl_test::PlayerProcess player;
  mirl_test::PlayerProcess::Options options;
  options.args = {"-list", "-ini", user.WriteIni()};
  options.cwd = user.root();
  options.env = {"MIRL_QUIT_AFTER_MS=300"};
  if (!player.Start(options)) {
    ADD_FAILURE() << "the player did not start";
    return {};
  }
  const int rc = player.Wait(90000);
  EXPECT_EQ(rc, 0) << player.Stderr();
  return rc == 0 ? user.temp.read("drivers.xml") : std::string();
}

}  // namespace segatest

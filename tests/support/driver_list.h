// The driver list as a user gets it: the built player started with -list in
// a scratch set-up with an empty title list writes "drivers.xml" there.
#pragma once

#include <gtest/gtest.h>

#include <string>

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

}  // namespace mirl_test

// Starts the built player headless and checks that it runs and exits cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/temp_dir.h"
#include "tests/support/player_process.h"

namespace {

using mirl_test::PlayerProcess;
using mirl_test::run_player;

int run_player(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& cwd) {
  PlayerProcess::Options options;
  options.args = args;
  options.env = env;
  options.cwd = cwd;
  // The Options argument selects the overload from mirl_test, so this is not a recursive call.
  return run_player(options);
}

TEST(Player, StartsHeadlessAndExitsCleanly) {
  TempDir t;
  EXPECT_EQ(run_player({}, {"MIRL_QUIT_AFTER_MS=300"}, t.dir()), 0);
}

TEST(Player, EndsStartUpWhenNoSoundDeviceOpens) {
  TempDir t;
  // SDL has no audio driver of this name, so opening sound fails and the exit status must be 1.
  EXPECT_EQ(run_player({}, {"MIRL_QUIT_AFTER_MS=300", "SDL_AUDIODRIVER=no_such_driver"}, t.dir()), 1);
}

TEST(Player, NamedIniFileIsUsedAndKeepsItsLinesWhenThePositionIsSaved) {
  TempDir t;
  const std::string ini = "; keep me\n[config]\nsave_window=1\nstartup_screen_size=2\n\n[skin]\ndir=skin/default\n";
  t.write("conf/player.ini", ini);
  EXPECT_EQ(run_player({"-list", "-ini", t.file("conf/player.ini")}, {"MIRL_QUIT_AFTER_MS=300"}, t.dir()), 0);
  std::string after = t.read("conf/player.ini");
  // A search with rfind from position 0 can match only at the start, so this is a prefix test: the
  // original text, its comment and blank line included, must stand unchanged with the [window]
  // section directly after it. The saved position's value is left open.
  EXPECT_EQ(after.rfind(ini + "[window]\nposition=", 0), 0u) << after;
}

}  // namespace

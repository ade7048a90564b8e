// Starts the built player headless and checks that it runs and exits cleanly.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/platform/temp_dir.h"

extern char** environ;

namespace {

// Runs the player with extra environment entries; its exit status.
int run_player(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& cwd) {
  std::vector<std::string> envs = env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    bool replaced = false;
    for (const std::string& extra : env)
      replaced |= entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
    if (!replaced) envs.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_s = {MIRL_PLAYER};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, MIRL_PLAYER, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Player, StartsHeadlessAndExitsCleanly) {
  TempDir t;
  EXPECT_EQ(run_player({}, {"MIRL_QUIT_AFTER_MS=300"}, t.dir()), 0);
}

TEST(Player, EndsStartUpWhenNoSoundDeviceOpens) {
  TempDir t;
  EXPECT_EQ(run_player({}, {"MIRL_QUIT_AFTER_MS=300", "SDL_AUDIODRIVER=no_such_driver"}, t.dir()), 1);
}

TEST(Player, NamedIniFileIsUsedAndKeepsItsLinesWhenThePositionIsSaved) {
  TempDir t;
  const std::string ini = "; keep me\n[config]\nsave_window=1\nstartup_screen_size=2\n\n[skin]\ndir=skin/default\n";
  t.write("conf/player.ini", ini);
  EXPECT_EQ(run_player({"-list", "-ini", t.file("conf/player.ini")}, {"MIRL_QUIT_AFTER_MS=300"}, t.dir()), 0);
  std::string after = t.read("conf/player.ini");
  EXPECT_EQ(after.rfind(ini + "[window]\nposition=", 0), 0u) << after;
}

}  // namespace

// Built players that start at the same instant on one hub name, each with a
// temporary and runtime folder of its own, as ctest's tests and two login
// sessions of one user have them: they find the same hub objects, so one
// serves and the others see it, and every one of them ends.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include "cmdlib/hub_names.h"
#include "tests/support/player_process.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/user_setup.h"

namespace {

using mirl_test::PlayerProcess;
using mirl_test::UserSetup;

// The files of the shared-memory folder that belong to a hub.
std::vector<std::string> hub_files(const ssHubNames& names) {
  std::vector<std::string> found;
  if (DIR* dir = opendir("/dev/shm")) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.find(names.block) != std::string::npos) found.push_back(name);
    }
    closedir(dir);
  }
  return found;
}

TEST(PlayersOnOneHub, StartedTogetherFromTheirOwnFoldersAllEnd) {
  const ssHubNames names = hub_names();
  hub_remove_objects(names);
  // The grace of a player that quits 300 ms after start-up.
  const int grace_ms = 20000 * mirl_test::kSlowdown;
  for (int count : {2, 3}) {
    SCOPED_TRACE(std::to_string(count) + " players");
    std::vector<std::unique_ptr<UserSetup>> users;
    std::vector<std::unique_ptr<PlayerProcess>> players;
    for (int i = 0; i < count; ++i) {
      users.push_back(std::make_unique<UserSetup>());
      UserSetup& user = *users.back();
      user.temp.write("mirl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n</gamelist>\n");
      user.temp.mkdir("tmp");
      user.temp.mkdir("run");
      user.Config("title_file", user.file("mirl.xml"));
    }
    std::vector<PlayerProcess::Options> options(count);
    for (int i = 0; i < count; ++i) {
      options[i].args = {"-list", "-ini", users[i]->WriteIni()};
      options[i].cwd = users[i]->root();
      options[i].env = {"MIRL_QUIT_AFTER_MS=300", "TMPDIR=" + users[i]->file("tmp"),
                        "XDG_RUNTIME_DIR=" + users[i]->file("run")};
    }
    for (int i = 0; i < count; ++i) {
      players.push_back(std::make_unique<PlayerProcess>());
      ASSERT_TRUE(players.back()->Start(options[i]));
    }
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(players[i]->Wait(grace_ms), 0) << "player " << i << ": " << players[i]->Stderr();
    // The server removed what it made; the others made nothing to leave.
    EXPECT_EQ(hub_files(names), std::vector<std::string>{});
  }
}

// A child that outlives its wait has its threads' stacks written to the log
// before it is killed, and the test says which wait ran out.
TEST(PlayerProcessWait, AChildThatOutlivesItsWaitIsLoggedAndKilled) {
  UserSetup user;
  PlayerProcess child;
  PlayerProcess::Options options;
  options.args = {"60"};
  options.cwd = user.root();
  ASSERT_TRUE(child.Start(options, "/bin/sleep"));
  const pid_t pid = child.pid();
  testing::internal::CaptureStderr();
  int status = 0;
  EXPECT_NONFATAL_FAILURE(status = child.Wait(200), "was still running after its wait of 200 ms and was killed");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(child.running());
  EXPECT_NE(log.find("the threads of pid " + std::to_string(pid)), std::string::npos) << log;
  // gdb's backtrace, or the threads as /proc lists them.
  EXPECT_TRUE(log.find("Thread ") != std::string::npos || log.find(" sleep ") != std::string::npos) << log;
}

}  // namespace

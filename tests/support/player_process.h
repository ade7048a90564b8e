// The built player run as a user runs it: its own process, started in a
// folder of the test's choosing with arguments and environment entries,
// headless unless the test says otherwise (SDL's offscreen video and dummy
// audio drivers, no display). What it writes to standard error is kept.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mirl_test {

class PlayerProcess {
 public:
  struct Options {
    std::vector<std::string> args;  // after the program name
    std::string cwd;                // where it starts (and stderr.txt goes)
    // NAME=VALUE entries; they replace the test's own of the same name.
    std::vector<std::string> env;
  };

  PlayerProcess() = default;
  ~PlayerProcess();  // a player still running is killed
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;

  // Starts program (the built mirl when empty). False when it cannot.
  bool Start(const Options& options, const std::string& program = {});
  // The exit status (128 + signal when a signal ended it); -1 when it is
  // still running after timeout_ms, in which case its threads' stacks go to
  // the log (child_stacks), it is killed, and the test fails saying so.
  int Wait(int timeout_ms = 60000);
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // What the player wrote to standard error so far.
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::string err_file_;
};

// What each thread of a child process is doing: gdb's backtraces of them
// all, or, when gdb cannot attach, each thread's name, state and wait
// channel from /proc.
std::string child_stacks(pid_t pid);

// The built player program (build/app/mirl).
std::string player_program();

// Runs the player to its end; its exit status (stderr into err when given).
int run_player(const PlayerProcess::Options& options, std::string* err = nullptr, int timeout_ms = 60000);

}  // namespace mirl_test

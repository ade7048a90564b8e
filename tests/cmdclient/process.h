// The built programs run as a user runs them: a program started with extra
// environment entries in a folder, its standard error gathered in a file.
// No display is passed on, so message boxes go to standard error.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/threads.h"

// Starts a program with `posix_spawn`, then follows it by polling `waitpid`. `Running()` collects
// the exit status and resets `pid_` to -1, after which `Signal()`, `HasThread()` and the
// destructor leave that process id alone. A failed start also leaves -1, so `Wait()` returns -1 at
// once.
extern char** environ;

namespace proc_test {

class Process {
 public:
  Process(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string& cwd, const std::string& err_file)
      : err_file_(err_file) {
    std::vector<std::string> entries = env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      // The key keeps its "=", so "LC_ALL=" cannot match a longer name that merely begins the same
      // way.
      const std::string key = entry.substr(0, entry.find('=') + 1);
      if (key == "DISPLAY=" || key == "WAYLAND_DISPLAY=") continue;
      bool replaced = false;
      for (const std::string& extra : env) replaced |= extra.compare(0, key.size(), key) == 0;
      if (!replaced) entries.push_back(entry);
    }
    std::vector<char*> envp;
    // These pointers go into the strings of `entries`, which must not grow from here on.
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard output joins the same file, so `Stderr()` returns both streams.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ > 0) {
      // An ended but uncollected child is still reaped here, so no zombie stays behind.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    // Death by a signal is reported as a shell does: SIGTERM, 15, gives 143.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  // The exit code once it has ended within timeout_ms; -1 when it is still
  // running then.
  int Wait(int timeout_ms = 20000) {
    // The count adds up the sleeps, not real time, so a loaded machine may wait longer than
    // `timeout_ms`.
    for (int waited = 0; Running(); waited += 5) {
      if (waited >= timeout_ms) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exit_code_;
  }
  void Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }
  std::string Stderr() const {
    std::ifstream f(err_file_, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  bool HasThread(const std::string& name) const { return pid_ > 0 && mirl_test::has_thread(pid_, name); }

 private:
  pid_t pid_ = -1;
  int exit_code_ = -1;
  std::string err_file_;
};

}  // namespace proc_test

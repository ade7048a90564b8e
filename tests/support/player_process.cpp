/*
 * Spawns a program as a child process with a filtered environment, keeps its standard error in a
 * file and collects its exit status by polling. Start builds the argument and environment arrays
 * and records the child's pid; Wait either reaps the child or, at its deadline, logs its threads,
 * kills it and fails the test. The pid is the state they share with the destructor: a positive
 * value means a child still to be reaped, and Wait sets it back to -1 when it is done.
 */
#include "tests/support/player_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace mirl_test {

namespace {

// An entry without '=' counts as its own name, since find gives npos and substr then takes the
// whole string.
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The test's environment without a display and without the test's own SDL
// and player settings (but for its hub name, so that a child never meets
// another test's player or the user's), the player's headless defaults,
// then the options'.
std::vector<std::string> player_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = name_of(entry);
    // rfind with position 0 can match only at the start, so it tests for a prefix. Dropping
    // inherited SDL_ entries leaves the two defaults above as the only ones of their names.
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name.rfind("SDL_", 0) == 0 || (name.rfind("MIRL_", 0) == 0 && name != "MIRL_HUB_NAME"))
      continue;
    env.push_back(entry);
  }
  for (const std::string& entry : extra) {
    const std::string name = name_of(entry);
    // Erasing before adding leaves one entry of this name: SDL_VIDEODRIVER=x11 in extra replaces
    // the offscreen default, and of two extras with one name the later wins.
    std::erase_if(env, [&](const std::string& e) { return name_of(e) == name; });
    env.push_back(entry);
  }
  return env;
}

// The result points into strings, which must stay alive and unchanged until the spawn has
// returned. The closing null marks the end of the array for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

PlayerProcess::~PlayerProcess() {
  // The guard matters because kill with -1 would signal every process the user may signal. The
  // waitpid afterwards leaves no zombie.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string player_program() { return MIRL_PLAYER; }

bool PlayerProcess::Start(const Options& options, const std::string& program_or_default) {
  const std::string program = program_or_default.empty() ? player_program() : program_or_default;
  std::vector<std::string> env = player_environment(options.env);
  std::vector<std::string> args = {program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> envp = pointers(env), argv = pointers(args);
  const std::string cwd = options.cwd.empty() ? std::string(".") : options.cwd;
  err_file_ = cwd + "/stderr.txt";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  pid_ = pid;
  return true;
}

int PlayerProcess::Wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    // With WNOHANG the call returns 0 while the child runs, which leads to the deadline check and
    // a 10 ms sleep.
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0) {
      pid_ = -1;
      return -1;
    }
    if (std::chrono::steady_clock::now() >= end) {
      // What it was doing goes to the log before it is killed.
      std::fprintf(stderr, "%s", child_stacks(pid_).c_str());
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ADD_FAILURE() << "the program (pid " << pid_ << ") was still running after its wait of " << timeout_ms
                    << " ms and was killed; its threads' stacks are in the log above";
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The child is reaped and the system may reuse its number, so the destructor must not signal it.
  pid_ = -1;
  // An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string PlayerProcess::Stderr() const {
  std::ifstream in(err_file_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string child_stacks(pid_t pid) {
  std::string text = "mirl test: the threads of pid " + std::to_string(pid) + ":\n";
  // The 60 second limit keeps a stuck gdb from hanging the test in turn; this time comes on top of
  // the caller's own wait.
  const std::string command =
      "timeout 60 gdb -batch -nx -p " + std::to_string(pid) + " -ex 'thread apply all bt' 2>&1";
  if (FILE* gdb = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, gdb)) > 0) text.append(buf, n);
    pclose(gdb);
  }
  // The search is case-sensitive, so the "threads" of the heading above does not count as a
  // backtrace.
  if (text.find("Thread ") != std::string::npos) return text;
  // Without gdb, or where it may not attach: each thread's name, state and
  // what it waits in, from /proc.
  text += "(no stacks from gdb; from /proc:)\n";
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::string comm, stat, wchan;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    std::getline(std::ifstream(task.path() / "stat"), stat);
    std::getline(std::ifstream(task.path() / "wchan"), wchan);
    // A thread's name may itself hold a ')', so the last one is taken: in "42 (a) b) S 1" the
    // state letter S stands two characters after it.
    const size_t state = stat.rfind(')');
    text += "  " + task.path().filename().string() + " " + comm + " " +
            (state != std::string::npos && state + 2 < stat.size() ? stat.substr(state + 2, 1) : "?") + " " + wchan +
            "\n";
  }
  return text;
}

// A result of -1 means a failed start, which leaves err untouched, or a wait that gave up.
int run_player(const PlayerProcess::Options& options, std::string* err, int timeout_ms) {
  PlayerProcess player;
  if (!player.Start(options)) return -1;
  const int status = player.Wait(timeout_ms);
  if (err) *err = player.Stderr();
  return status;
}

}  // namespace mirl_test

// The command-line renderer run as a child process, as a script runs it:
// its arguments as given (texts with blanks, colons or line ends included),
// extra environment entries, standard output to a descriptor when given and
// standard error to a file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rendertest {

inline std::string RendererPath() { return std::string(MIRL_BINARY_DIR) + "/tools/render/mirl-render"; }

struct RenderChild {
  std::vector<std::string> args = {};  // after the program's name
  std::vector<std::string> env = {};   // "NAME=value" entries added to the test's own
  int stdout_fd = -1;                  // -1: the test's own standard output
  std::string cwd = {};                // empty: the test's own
  rlim_t file_limit = RLIM_INFINITY;
};

class RenderProcess {
 public:
  explicit RenderProcess(const RenderChild& child)
      : err_(std::filesystem::temp_directory_path() /
             ("mirl_render_err_" + std::to_string(::getpid()) + "_" + std::to_string(++Serial()) + ".txt")) {
    std::vector<std::string> argv_text = child.args;
    argv_text.insert(argv_text.begin(), RendererPath());
    pid_ = ::fork();
    if (pid_ != 0) return;
    for (const std::string& e : child.env) ::putenv(const_cast<char*>(e.c_str()));
    if (!child.cwd.empty() && ::chdir(child.cwd.c_str()) != 0) ::_exit(126);
    if (child.file_limit != RLIM_INFINITY) {
      rlimit limit{child.file_limit, child.file_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (child.stdout_fd >= 0) ::dup2(child.stdout_fd, 1);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) ::dup2(err, 2);
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ~RenderProcess() {
    Wait();
    std::filesystem::remove(err_);
  }
  RenderProcess(const RenderProcess&) = delete;
  RenderProcess& operator=(const RenderProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The wait status.
  int Wait() {
    if (pid_ > 0 && !waited_) {
      ::waitpid(pid_, &status_, 0);
      waited_ = true;
    }
    return status_;
  }
  // Waits at most about `ms` milliseconds; false (the program killed) when
  // it had not ended by then, so that a program that does not end fails a
  // test instead of hanging it.
  bool WaitUpTo(int ms) {
    for (int waited = 0; pid_ > 0 && !waited_; waited += 10) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        waited_ = true;
        break;
      }
      if (waited >= ms) {
        ::kill(pid_, SIGKILL);
        Wait();
        return false;
      }
      ::usleep(10000);
    }
    return true;
  }
  // The exit status; -1 when the program did not exit by itself.
  int ExitStatus() {
    const int status = Wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Errors() const {
    std::ifstream in(err_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static int& Serial() {
    static int serial = 0;
    return serial;
  }

  std::filesystem::path err_;
  pid_t pid_ = -1;
  int status_ = -1;
  bool waited_ = false;
};

}  // namespace rendertest

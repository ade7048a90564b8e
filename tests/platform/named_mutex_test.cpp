#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

// Whether another process can take the mutex now.
bool other_process_acquires(const std::string& name) {
  pid_t pid = fork();
  if (pid == 0) {
    plat::NamedMutex m;
    _exit(m.try_acquire(name) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(NamedMutex, OneProcessHoldsItUntilRelease) {
  const std::string name = "mirl test mutex " + std::to_string(getpid());
  {
    plat::NamedMutex m;
    ASSERT_TRUE(m.try_acquire(name));
    EXPECT_TRUE(m.owned());
    EXPECT_FALSE(other_process_acquires(name));
    m.release();
    EXPECT_FALSE(m.owned());
    EXPECT_TRUE(other_process_acquires(name));
    ASSERT_TRUE(m.try_acquire(name));
  }  // the destructor releases it
  EXPECT_TRUE(other_process_acquires(name));
  unlink(plat::NamedMutex::path_for(name).c_str());
  plat::NamedMutex empty;
  EXPECT_FALSE(empty.try_acquire(""));
}

TEST(NamedMutex, HeldIsAskedWithoutTakingAndEndsWithItsHolder) {
  const std::string name = "mirl test held " + std::to_string(getpid());
  EXPECT_FALSE(plat::NamedMutex::held(name));
  {
    // Two mutexes of one process exclude each other, and asking takes nothing.
    plat::NamedMutex first, second;
    ASSERT_TRUE(first.try_acquire(name));
    EXPECT_TRUE(plat::NamedMutex::held(name));
    EXPECT_TRUE(plat::NamedMutex::held(name));
    EXPECT_FALSE(second.try_acquire(name));
    EXPECT_TRUE(first.try_acquire(name));  // already its own
  }
  EXPECT_FALSE(plat::NamedMutex::held(name));
  // Released, the lock file is gone.
  EXPECT_NE(access(plat::NamedMutex::path_for(name).c_str(), F_OK), 0);

  // A holder killed without releasing leaves its file, but not the mutex.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    plat::NamedMutex m;
    char c = m.try_acquire(name) ? 1 : 0;
    if (write(ready[1], &c, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 1);
  EXPECT_TRUE(plat::NamedMutex::held(name));
  EXPECT_FALSE(other_process_acquires(name));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_FALSE(plat::NamedMutex::held(name));
  EXPECT_TRUE(other_process_acquires(name));
  close(ready[0]);
  close(ready[1]);
  unlink(plat::NamedMutex::path_for(name).c_str());
}

// A lock file that is not this user's alone (a link, one others may open, a
// FIFO put in its place) is neither taken nor asked, and nothing behind it
// changes.
TEST(NamedMutex, ALockFileThatIsNotTheUsersAloneIsRefused) {
  const std::string name = "mirl test refused " + std::to_string(getpid());
  const std::string path = plat::NamedMutex::path_for(name);
  const std::string target = path + ".target";
  struct Case {
    const char* what;
    std::function<bool()> make;
  } cases[] = {
      {"a link", [&] { return symlink(target.c_str(), path.c_str()) == 0; }},
      {"a file others may read",
       [&] {
         const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
         return fd >= 0 && fchmod(fd, 0644) == 0 && close(fd) == 0;
       }},
      {"a FIFO", [&] { return mkfifo(path.c_str(), 0600) == 0; }},
  };
  const int fd = open(target.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(path.c_str());
    ASSERT_TRUE(c.make());
    plat::NamedMutex m;
    EXPECT_FALSE(m.try_acquire(name));
    EXPECT_FALSE(plat::NamedMutex::held(name));
    EXPECT_EQ(access(path.c_str(), F_OK), 0);  // left as it was
  }
  unlink(path.c_str());
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  unlink(target.c_str());
}

}  // namespace

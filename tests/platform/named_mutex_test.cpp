#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

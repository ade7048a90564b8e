// Shared memory and named semaphores between processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/named_semaphore.h"
#include "platform/shared_memory.h"

namespace {

std::string scratch(const char* what) { return std::string("mirl test ") + what + " " + std::to_string(getpid()); }

TEST(SharedMemory, ProcessesShareOneZeroFilledObjectUntilItIsRemoved) {
  const std::string name = scratch("shm/x");  // a "/" in the name is allowed
  plat::SharedMemory::remove(name);
  plat::SharedMemory a;
  ASSERT_TRUE(a.open(name, 10328));
  const auto* bytes = static_cast<const uint8_t*>(a.data());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;

  pid_t pid = fork();
  if (pid == 0) {
    plat::SharedMemory b;
    if (!b.open(name, 10328)) _exit(1);
    std::memcpy(static_cast<char*>(b.data()) + 0x2438, "\x10\x00\x00\x00", 4);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int32_t code = 0;
  std::memcpy(&code, bytes + 0x2438, 4);
  EXPECT_EQ(code, 16);

  // Removed, the name starts afresh; the old mapping stays valid.
  EXPECT_TRUE(plat::SharedMemory::remove(name));
  plat::SharedMemory fresh;
  ASSERT_TRUE(fresh.open(name, 10328));
  EXPECT_EQ(static_cast<const uint8_t*>(fresh.data())[0x2438], 0);
  EXPECT_EQ(bytes[0x2438], 0x10);
  plat::SharedMemory::remove(name);
  EXPECT_FALSE(plat::SharedMemory().open("", 16));
}

TEST(NamedSemaphore, CountsAtMostOneAndWakesAnotherProcess) {
  const std::string name = scratch("semaphore");
  plat::NamedSemaphore::remove(name);
  EXPECT_FALSE(plat::NamedSemaphore().open(name));  // does not exist yet

  plat::NamedSemaphore s;
  ASSERT_TRUE(s.create(name, 1));
  EXPECT_EQ(s.value(), 1);
  EXPECT_TRUE(s.release());  // already at its maximum: stays 1
  EXPECT_EQ(s.value(), 1);
  EXPECT_TRUE(s.try_wait());
  EXPECT_FALSE(s.try_wait());

  // A second create opens the same semaphore with its count.
  plat::NamedSemaphore again;
  ASSERT_TRUE(again.create(name, 1));
  EXPECT_EQ(again.value(), 0);

  pid_t pid = fork();
  if (pid == 0) {
    plat::NamedSemaphore other;
    _exit(other.open(name) && other.release() ? 0 : 1);
  }
  EXPECT_TRUE(s.wait());  // returns once the other process released it
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_TRUE(plat::NamedSemaphore::remove(name));
  EXPECT_FALSE(plat::NamedSemaphore().open(name));
  plat::NamedSemaphore closed;
  EXPECT_FALSE(closed.release());
  EXPECT_FALSE(closed.wait());
  EXPECT_EQ(closed.value(), -1);
}

// What a process removes is what it opened: a newer object made under the
// name since stays; and an object that others may open is not used.
TEST(NamedObjects, RemovingWhatWasOpenedLeavesANewerOneAlone) {
  const std::string name = scratch("owned");
  plat::SharedMemory::remove(name);
  plat::NamedSemaphore::remove(name);
  plat::SharedMemory old_memory, new_memory;
  plat::NamedSemaphore old_semaphore, new_semaphore;
  ASSERT_TRUE(old_memory.open(name, 64));
  ASSERT_TRUE(old_semaphore.create(name, 1));
  ASSERT_TRUE(plat::SharedMemory::remove(name));
  ASSERT_TRUE(plat::NamedSemaphore::remove(name));
  ASSERT_TRUE(new_memory.open(name, 64));
  ASSERT_TRUE(new_semaphore.create(name, 0));
  EXPECT_FALSE(old_memory.remove_mapped());
  EXPECT_FALSE(old_semaphore.remove_opened());
  EXPECT_TRUE(plat::NamedSemaphore().open(name));
  EXPECT_TRUE(new_memory.remove_mapped());
  EXPECT_TRUE(new_semaphore.remove_opened());
  EXPECT_FALSE(plat::NamedSemaphore().open(name));
  EXPECT_FALSE(plat::SharedMemory::remove(name));

  const int fd = shm_open(plat::ipc_object_name(name).c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, 0666), 0);
  close(fd);
  EXPECT_FALSE(plat::SharedMemory().open(name, 64));
  plat::SharedMemory::remove(name);
}

}  // namespace

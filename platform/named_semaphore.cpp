/*
 * Wraps the C library's named semaphores in a handle whose count is meant to be 0 or 1. Creating
 * and opening both go through one routine that opens the semaphore, checks the file behind it and
 * records that file's device and inode. Waiting, releasing and reading the count need an open
 * handle and report failure without one. The recorded pair later tells whether the name still
 * leads to the same object before it is unlinked.
 */
#include "platform/named_semaphore.h"

#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shared_memory.h"

namespace plat {
namespace {
sem_t* as_sem(void* p) { return static_cast<sem_t*>(p); }

// The file the C library keeps a named semaphore in.
std::string semaphore_file(const std::string& name) { return ipc_folder() + "/sem." + ipc_object_name(name).substr(1); }
}  // namespace

bool NamedSemaphore::open_checked(const std::string& name, int flags, unsigned initial) {
  close();
  if (name.empty()) return false;
  // sem_open reads the mode and count only with O_CREAT. For a semaphore that exists already, it
  // ignores both, so the old count stands.
  sem_t* s = flags & O_CREAT ? sem_open(ipc_object_name(name).c_str(), flags, 0600, initial)
                             : sem_open(ipc_object_name(name).c_str(), flags);
  if (s == SEM_FAILED) return false;
  struct stat st {};
  // lstat does not follow a symbolic link, so a link here fails the regular-file test.
  if (lstat(semaphore_file(name).c_str(), &st) != 0 || !ipc_file_private(st)) {
    sem_close(s);
    return false;
  }
  sem_ = s;
  name_ = name;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return true;
}

bool NamedSemaphore::create(const std::string& name, unsigned initial) {
  return open_checked(name, O_CREAT, initial > 0 ? 1u : 0u);
}

bool NamedSemaphore::open(const std::string& name) { return open_checked(name, 0, 0); }

void NamedSemaphore::close() {
  if (sem_) sem_close(as_sem(sem_));
  sem_ = nullptr;
}

bool NamedSemaphore::remove_opened() {
  if (!sem_) return false;
  struct stat st {};
  // A name unlinked and made again has a different inode while this handle keeps the old one
  // alive, so the newer semaphore is left in place.
  if (lstat(semaphore_file(name_).c_str(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_) return false;
  return sem_unlink(ipc_object_name(name_).c_str()) == 0;
}

bool NamedSemaphore::release() {
  if (!sem_) return false;
  int count = 0;
  if (sem_getvalue(as_sem(sem_), &count) == 0 && count > 0) return true;
  return sem_post(as_sem(sem_)) == 0;
}

bool NamedSemaphore::wait() {
  if (!sem_) return false;
  while (sem_wait(as_sem(sem_)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool NamedSemaphore::try_wait() {
  if (!sem_) return false;
  while (sem_trywait(as_sem(sem_)) != 0) {
    // A count of 0 gives EAGAIN and ends the loop; a signal merely repeats the attempt.
    if (errno != EINTR) return false;
  }
  return true;
}

int NamedSemaphore::value() const {
  int count = -1;
  if (!sem_ || sem_getvalue(as_sem(sem_), &count) != 0) return -1;
  return count;
}

bool NamedSemaphore::remove(const std::string& name) {
  return !name.empty() && sem_unlink(ipc_object_name(name).c_str()) == 0;
}

}  // namespace plat

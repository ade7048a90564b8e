#include "platform/named_semaphore.h"

#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>

#include "platform/shared_memory.h"

namespace plat {
namespace {
sem_t* as_sem(void* p) { return static_cast<sem_t*>(p); }
}  // namespace

bool NamedSemaphore::create(const std::string& name, unsigned initial) {
  close();
  if (name.empty()) return false;
  sem_t* s = sem_open(ipc_object_name(name).c_str(), O_CREAT, 0600, initial > 0 ? 1u : 0u);
  if (s == SEM_FAILED) return false;
  sem_ = s;
  return true;
}

bool NamedSemaphore::open(const std::string& name) {
  close();
  if (name.empty()) return false;
  sem_t* s = sem_open(ipc_object_name(name).c_str(), 0);
  if (s == SEM_FAILED) return false;
  sem_ = s;
  return true;
}

void NamedSemaphore::close() {
  if (sem_) sem_close(as_sem(sem_));
  sem_ = nullptr;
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

// A counting semaphore named across processes, with a largest count of 1:
// releasing it while the count is 1 leaves it at 1 (the waiter wakes once
// either way). Like shared memory, the object outlives its users until it
// is removed, so a count says nothing about whether its users are alive.
#pragma once

#include <sys/types.h>

#include <string>

namespace plat {

class NamedSemaphore {
 public:
  NamedSemaphore() = default;
  ~NamedSemaphore() { close(); }
  NamedSemaphore(const NamedSemaphore&) = delete;
  NamedSemaphore& operator=(const NamedSemaphore&) = delete;

  // Opens name, making it with count `initial` (0 or 1) when it does not
  // exist; this user only (one that another user owns, or that others may
  // open, is refused). Names may hold any characters but "/".
  bool create(const std::string& name, unsigned initial);
  // Opens an existing semaphore only (this user's alone, as create).
  bool open(const std::string& name);
  void close();
  bool is_open() const { return sem_ != nullptr; }
  // Forgets the handle without closing it: a thread that may still wait on
  // it keeps it until the process ends.
  void abandon() { sem_ = nullptr; }
  // Removes the name when it still names the semaphore this opened (not one
  // made under the name since); false otherwise. The handle stays open.
  bool remove_opened();

  // Raises the count to 1 (no change when it is 1 already). False when not
  // open or the system refuses.
  bool release();
  // Waits without time-out for the count to be non-zero and lowers it.
  bool wait();
  // Lowers a non-zero count; false at once when it is 0.
  bool try_wait();
  // The count now (-1 when not open).
  int value() const;

  static bool remove(const std::string& name);

 private:
  // Opens (with O_CREAT and `initial` for create) and checks the file behind it.
  bool open_checked(const std::string& name, int flags, unsigned initial);

  void* sem_ = nullptr;  // sem_t*
  std::string name_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

}  // namespace plat

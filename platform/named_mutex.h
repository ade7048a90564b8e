// A mutex named across processes, held by at most one process at a time:
// the first running player takes it, later ones find it taken. The system
// releases it when its holder ends, even by a crash.
#pragma once

#include <string>

namespace plat {

class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex() { release(); }
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Takes the mutex name unless another process holds it (false then, and
  // when it cannot be made). Names may hold any characters but "/".
  bool try_acquire(const std::string& name);
  void release();
  bool owned() const { return fd_ >= 0; }

  // The lock file behind a name (in XDG_RUNTIME_DIR, else the temporary
  // folder).
  static std::string path_for(const std::string& name);

 private:
  int fd_ = -1;
};

}  // namespace plat

// A mutex named across processes, held by at most one process at a time:
// the first running player takes it, later ones find it taken. The system
// releases it when its holder ends, even by a crash, so a name is never left
// taken by a process that is gone; held() asks whether a live holder exists
// without taking the name.
#pragma once

#include <string>

namespace plat {

class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex() { release(); }
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Takes the mutex name unless another holder has it (false then, and
  // when it cannot be made). Two NamedMutex objects of one process exclude
  // each other too. Names may hold any characters but "/".
  bool try_acquire(const std::string& name);
  // Gives the name up (and removes its lock file).
  void release();
  bool owned() const { return fd_ >= 0; }

  // True when a live holder (another process, or another NamedMutex of this
  // one) has the name now. Takes nothing, so it never keeps a holder out.
  static bool held(const std::string& name);

  // The lock file behind a name, in the folder of the shared-memory objects
  // (plat::ipc_folder). A file there that is not this user's alone (another
  // user's, one others may open, a link) is never taken nor asked.
  static std::string path_for(const std::string& name);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace plat

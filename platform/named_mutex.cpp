#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace plat {

std::string NamedMutex::path_for(const std::string& name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || !*dir) dir = std::getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  std::string safe = name;
  for (char& c : safe)
    if (c == '/') c = '_';
  return std::string(dir) + "/" + safe + ".lock";
}

bool NamedMutex::try_acquire(const std::string& name) {
  if (fd_ >= 0) return true;
  if (name.empty()) return false;
  int fd = open(path_for(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // An advisory lock of the whole file: held until closed or the process ends.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void NamedMutex::release() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

}  // namespace plat

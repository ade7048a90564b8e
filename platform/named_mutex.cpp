#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shared_memory.h"

namespace plat {
namespace {

// An open-file-description lock of the whole file: it belongs to the open
// file, not to the process, so two opens of one process exclude each other,
// and the system drops it when the file is closed or its process ends.
struct flock whole_file(short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  return fl;
}

// Opens a lock file without following a link and without waiting (a FIFO
// put in its place), and only when it is this user's alone: -1 otherwise.
int open_lock_file(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !ipc_file_private(st)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// Beside the shared-memory objects, whatever the process's temporary folder:
// every process of the user finds a name's file in the same place.
std::string NamedMutex::path_for(const std::string& name) {
  std::string safe = name;
  for (char& c : safe)
    if (c == '/') c = '_';
  return ipc_folder() + "/" + safe + ".lock";
}

bool NamedMutex::try_acquire(const std::string& name) {
  if (fd_ >= 0) return true;
  if (name.empty()) return false;
  const std::string path = path_for(name);
  // A holder that releases removes its file: a lock taken on a file that has
  // just been removed is worth nothing, so take it again on the new file.
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = open_lock_file(path, O_RDWR | O_CREAT);
    if (fd < 0) return false;
    struct flock fl = whole_file(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      close(fd);
      return false;
    }
    struct stat locked {}, named {};
    if (fstat(fd, &locked) == 0 && stat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = path;
      return true;
    }
    close(fd);
  }
  return false;
}

void NamedMutex::release() {
  if (fd_ < 0) return;
  // Removed while still locked, so nobody can take the old file for the
  // current one.
  unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
  path_.clear();
}

bool NamedMutex::held(const std::string& name) {
  if (name.empty()) return false;
  // No file (or one that is not this user's): nobody holds it.
  int fd = open_lock_file(path_for(name), O_RDONLY);
  if (fd < 0) return false;
  struct flock fl = whole_file(F_WRLCK);
  const bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  close(fd);
  return held;
}

}  // namespace plat

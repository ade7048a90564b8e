#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// POSIX object names are one component with a leading "/".
std::string ipc_object_name(const std::string& name) {
  std::string safe = "/" + name;
  for (size_t i = 1; i < safe.size(); ++i)
    if (safe[i] == '/') safe[i] = '_';
  return safe;
}

bool SharedMemory::open(const std::string& name, size_t size) {
  close();
  if (name.empty() || size == 0) return false;
  int fd = shm_open(ipc_object_name(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || (static_cast<size_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    ::close(fd);
    return false;
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);  // the mapping keeps the object
  if (p == MAP_FAILED) return false;
  data_ = p;
  size_ = size;
  return true;
}

void SharedMemory::close() {
  if (data_) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

bool SharedMemory::remove(const std::string& name) {
  return !name.empty() && shm_unlink(ipc_object_name(name).c_str()) == 0;
}

}  // namespace plat

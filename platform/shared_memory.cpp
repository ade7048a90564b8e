/*
 * Maps named POSIX shared memory and supplies the naming and ownership checks for named objects.
 * Opening creates or opens the object, checks that it belongs to this user alone, enlarges it if
 * needed and maps it. The device and inode noted then let a later removal confirm that the name
 * still leads to the mapped object.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// POSIX object names are one component with a leading "/".
std::string ipc_object_name(const std::string& name) {
  // The loop starts at 1 to keep the leading "/". "a/b" becomes "/a_b", the same object as "a_b".
  std::string safe = "/" + name;
  for (size_t i = 1; i < safe.size(); ++i)
    if (safe[i] == '/') safe[i] = '_';
  return safe;
}

// The C library keeps POSIX shared memory and named semaphores as files of
// this folder (sem_overview(7), shm_overview(7)).
std::string ipc_folder() { return "/dev/shm"; }

bool ipc_file_private(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool SharedMemory::open(const std::string& name, size_t size) {
  close();
  if (name.empty() || size == 0) return false;
  int fd = shm_open(ipc_object_name(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  // Ownership is checked before ftruncate, so a refused object is not resized. A new object has
  // size 0 and grows with zeros; a larger one keeps its size.
  if (fstat(fd, &st) != 0 || !ipc_file_private(st) ||
      (static_cast<size_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    ::close(fd);
    return false;
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);  // the mapping keeps the object
  if (p == MAP_FAILED) return false;
  data_ = p;
  size_ = size;
  name_ = name;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return true;
}

void SharedMemory::close() {
  // munmap needs size_, so the fields are cleared afterwards.
  if (data_) munmap(data_, size_);
  abandon();
}

void SharedMemory::abandon() {
  data_ = nullptr;
  size_ = 0;
  name_.clear();
  dev_ = 0;
  ino_ = 0;
}

bool SharedMemory::remove_mapped() {
  if (!data_) return false;
  const std::string object = ipc_object_name(name_);
  const int fd = shm_open(object.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st {};
  const bool same = fstat(fd, &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
  ::close(fd);
  return same && shm_unlink(object.c_str()) == 0;
}

bool SharedMemory::remove(const std::string& name) {
  return !name.empty() && shm_unlink(ipc_object_name(name).c_str()) == 0;
}

}  // namespace plat

// Memory shared between processes under a name: the stand-in for a library
// data section that every process loading the library sees as one. The
// object outlives its users (until removed), so what it holds says nothing
// about whether a process that wrote it is still alive.
//
// The named objects of this layer (shared memory, named semaphores, the lock
// files of named mutexes) all lie in the system's folder of shared-memory
// objects, which every user shares: each is made readable and writable by
// its user only, and one found there that another user owns, or that others
// may open, is refused rather than used.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

struct stat;

namespace plat {

class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory() { close(); }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Maps size bytes of the object name, making it (zero-filled) when it does
  // not exist; readable and writable by this user only. False when it cannot
  // be opened or mapped, or when the object there is not this user's alone.
  // Names may hold any characters but "/".
  bool open(const std::string& name, size_t size);
  void close();
  void* data() const { return data_; }
  size_t size() const { return size_; }

  // Removes the name when it still names the object this mapped (not one
  // made under the name since); false otherwise. The mapping stays valid.
  bool remove_mapped();
  // Forgets the mapping without unmapping it: a thread that may still use it
  // keeps it until the process ends.
  void abandon();

  // Removes the name; mappings that exist stay valid.
  static bool remove(const std::string& name);

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  std::string name_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// The POSIX object name of a shared memory object or named semaphore: a
// leading "/" and the name with each "/" made "_".
std::string ipc_object_name(const std::string& name);
// The folder of the system's shared-memory objects ("/dev/shm"), where the
// named semaphores ("sem." and the name) and the named mutexes' lock files
// lie too.
std::string ipc_folder();
// Whether a named object's file is this user's alone: a regular file that
// this user owns and nobody else may open.
bool ipc_file_private(const struct stat& st);

}  // namespace plat

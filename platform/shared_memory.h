// Memory shared between processes under a name: the stand-in for a library
// data section that every process loading the library sees as one. The
// object outlives its users (until removed), so what it holds says nothing
// about whether a process that wrote it is still alive.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory() { close(); }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Maps size bytes of the object name, making it (zero-filled) when it does
  // not exist; readable and writable by this user only. False when it cannot
  // be opened or mapped. Names may hold any characters but "/".
  bool open(const std::string& name, size_t size);
  void close();
  void* data() const { return data_; }
  size_t size() const { return size_; }

  // Removes the name; mappings that exist stay valid.
  static bool remove(const std::string& name);

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

// The POSIX object name of a shared memory object or named semaphore: a
// leading "/" and the name with each "/" made "_".
std::string ipc_object_name(const std::string& name);

}  // namespace plat

// Whether a process has a thread of a given name (Linux: /proc/<pid>/task).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace mirl_test {

inline bool has_thread(pid_t pid, const std::string& name) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task/";
  DIR* d = opendir(dir.c_str());
  bool found = false;
  while (dirent* e = d ? readdir(d) : nullptr) {
    std::ifstream comm(dir + e->d_name + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == name) found = true;
  }
  if (d) closedir(d);
  return found;
}

}  // namespace mirl_test

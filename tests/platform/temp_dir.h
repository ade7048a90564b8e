// A fresh directory under the system's temporary folder, removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirl-test-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in pattern itself, and returns null on
    // failure.
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which matters in a
    // destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // The directory with a trailing "/".
  std::string dir() const { return path_ + "/"; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const {
    // Opening a stream creates no folders, so the parents are made first and name may contain "/".
    std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
    std::ofstream(file(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    // A file that cannot be opened reads as empty text, just like an empty one.
    std::ifstream f(file(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  void mkdir(const std::string& name) const { std::filesystem::create_directories(file(name)); }

 private:
  std::string path_;
};

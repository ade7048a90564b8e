// Shared libraries loaded by name at run time. A missing library or symbol
// gives null, without a message: the feature behind it stays off.
#pragma once

#include <string>

namespace plat {

class Library {
 public:
  Library() = default;
  explicit Library(const std::string& name) { load(name); }
  ~Library() { free(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  Library(Library&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Library& operator=(Library&& other) noexcept;

  // Loads name; a Windows-style name "foo.dll" is also tried as "foo.so" and
  // "libfoo.so". A name without a directory is looked for in the program's
  // directory (letter case ignored), on the library path, then in the
  // current directory. False when nothing loads.
  bool load(const std::string& name);
  void free();
  bool loaded() const { return handle_ != nullptr; }

  void* symbol(const char* name) const;
  // The system's handle of the loaded library (null when none).
  void* native_handle() const { return handle_; }
  template <class Fn>
  Fn function(const char* name) const { return reinterpret_cast<Fn>(symbol(name)); }
  // True when address lies inside this loaded library's own image (code or
  // data): an address handed over from elsewhere can be checked before use.
  bool contains(const void* address) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace plat

/*
 * Wraps one dlopen handle, owned by one object at a time and closed by free. load turns a name
 * into a list of candidates and keeps the first that opens; symbol and contains then work on that
 * handle and give null or false without one. Pointers got from symbol must not be used once free
 * has run.
 */
#include "platform/library.h"

#include "platform/files.h"

#include <dlfcn.h>
#include <link.h>

#include <cctype>
#include <vector>

namespace plat {

Library& Library::operator=(Library&& other) noexcept {
  // Without this test, moving an object onto itself would close its own library.
  if (this != &other) {
    free();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

bool Library::load(const std::string& name) {
  // The old library goes first, so a failed load leaves the object empty.
  free();
  if (name.empty()) return false;
  std::vector<std::string> names = {name};
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "x/Foo.DLL" gives, in order, "x/Foo.DLL", "x/Foo.so", "x/libFoo.so" and "x/libfoo.so".
    if (ext == ".dll") {
      std::string base = name.substr(0, name.size() - 4);
      names.push_back(base + ".so");
      size_t slash = base.find_last_of('/');
      std::string dir = slash == std::string::npos ? "" : base.substr(0, slash + 1);
      std::string file = slash == std::string::npos ? base : base.substr(slash + 1);
      std::string lower = file;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      names.push_back(dir + "lib" + file + ".so");
      if (lower != file) names.push_back(dir + "lib" + lower + ".so");
    }
  }
  auto try_open = [this](const std::string& path) {
    // RTLD_NOW makes a library with unresolved functions fail here, not at a later call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
  };
  const bool bare = name.find('/') == std::string::npos;
  // A bare name is looked for as the system does for its libraries: in the
  // program's directory first (letter case ignored), then on the library
  // path, then in the current directory.
  if (bare)
    for (const std::string& n : names)
      if (auto found = find_in_dir_nocase(program_dir(), n); found && try_open(*found)) return true;
  // For a name with a "/", this is the only search.
  for (const std::string& n : names)
    if (try_open(n)) return true;
  if (bare)
    for (const std::string& n : names)
      if (auto found = find_in_dir_nocase(current_dir(), n); found && try_open(*found)) return true;
  return false;
}

void Library::free() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

bool Library::contains(const void* address) const {
  if (!handle_ || !address) return false;
  struct link_map* own = nullptr;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &own) != 0 || !own) return false;
  Dl_info info{};
  struct link_map* found = nullptr;
  // Fails when the address lies in no loaded object, such as one on the heap.
  if (dladdr1(address, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) == 0) return false;
  return found == own;
}

void* Library::symbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace plat

/*
 * Answers questions about paths, opens files and finds names whatever their letter case, reporting
 * failure through return values: the std::filesystem queries get an error_code, so a file-system
 * error does not throw. Both stdio openers go through open_regular_fd. resolve_path_nocase walks a
 * path part by part and hands each named part to find_in_dir_nocase, whose hit becomes the
 * directory for the next. No state is kept between calls.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <errno.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace plat {
namespace fs = std::filesystem;

bool path_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

int open_regular_fd(const std::string& path, int flags, mode_t mode) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  // Without waiting: a FIFO opened for writing with no reader fails here
  // (ENXIO), one opened for reading opens and is refused below.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == ENXIO) errno = ENOENT;
    return -1;
  }
  struct stat st {};
  // The check is made on the open descriptor, not on the path, so something swapped in at that
  // path meanwhile cannot pass for the file tested.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENOENT;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool is_readable_regular_file(const std::string& path) {
  return is_regular_file(path) && ::access(path.c_str(), R_OK) == 0;
}

std::FILE* open_regular_file(const std::string& path) {
  const int fd = open_regular_fd(path, O_RDONLY);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

std::FILE* create_regular_file(const std::string& path) {
  // Emptied only once it is known to be a regular file.
  const int fd = open_regular_fd(path, O_WRONLY | O_CREAT);
  if (fd < 0) return nullptr;
  if (::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
}

std::optional<std::string> find_in_dir_nocase(const std::string& dir, const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::string base = dir.empty() ? std::string(".") : dir;
  // An empty dir is searched as "." but leaves no trace in the result: "foo" comes back as "Foo",
  // not "./Foo".
  std::string prefix = dir.empty() ? std::string() : (dir.back() == '/' ? dir : dir + "/");
  std::error_code ec;
  if (fs::exists(base + "/" + name, ec)) return prefix + name;
  // The entries' names straight from the directory ("." and ".." are no
  // entries; an exact "." or ".." was found above).
  DIR* d = opendir(base.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // With "FOO" and "Foo" on disk and "foo" asked for, the first one readdir gives wins, in no
    // sorted order.
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = prefix + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

std::string full_path(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  // Worked out on the text alone, without following symbolic links: "/a/link/../b" becomes "/a/b"
  // wherever link points.
  return absolute.lexically_normal().string();
}

std::string to_native_separators(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::optional<std::string> resolve_path_nocase(const std::string& path_in) {
  std::string path = to_native_separators(path_in);
  if (path.empty()) return std::nullopt;
  if (path_exists(path)) return path;
  std::string result;
  size_t pos = 0;
  if (path[0] == '/') {
    result = "/";
    pos = 1;
  }
  // For "ROMS/Foo.ZIP" with "roms/foo.zip" on disk, the first pass finds the slash at 4 and makes
  // result "roms/"; the second starts at 5, finds no slash and ends with "roms/foo.zip".
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!part.empty() && part != ".") {
      if (part == "..") {
        // Kept in the result, not folded away: after a symbolic link, ".." leads to the parent of
        // the link's target.
        result += "../";
      } else {
        std::string dir = result.empty() ? std::string() : result;
        auto hit = find_in_dir_nocase(dir, part);
        if (!hit) return std::nullopt;
        result = *hit;
        if (slash != std::string::npos) result += "/";
      }
    } else if (part == "." && result.empty()) {
      result = "./";
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  if (result.empty()) return std::nullopt;
  return result;
}

std::string program_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string dir = exe.parent_path().string();
  // A program in the root directory gives "/", not "//".
  return dir.empty() || dir.back() != '/' ? dir + "/" : dir;
}

std::string program_name() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "mirl";
  return exe.stem().string();
}

std::string current_dir() {
  std::error_code ec;
  std::string dir = fs::current_path(ec).string();
  if (ec || dir.empty()) return "./";
  return dir.back() == '/' ? dir : dir + "/";
}

}  // namespace plat

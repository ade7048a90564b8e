/*
 * Keeps at most one file descriptor and reads from it with plain POSIX calls. Open tries the name
 * as given and then behind each search directory, and OpenPath tries each candidate in its exact
 * case before a case-blind lookup. Read and GetSize work on that descriptor until Close or the
 * next Open drops it.
 */
#include "archive/raw_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "platform/files.h"

namespace {

constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();  // sizes are 32-bit signed

// A FIFO, a device or a folder in the file's place reads as a missing file
// (an open of a FIFO would wait for a writer).
int open_regular(const std::string& path) { return plat::open_regular_fd(path, O_RDONLY); }

}  // namespace

ssRawFile::ssRawFile() = default;

ssRawFile::~ssRawFile() {
  if (open_) Close();
}

void ssRawFile::AddSearchDir(const std::string& dir) { search_dirs_.push_back(dir); }

void ssRawFile::AddSearchDirs(const std::vector<std::string>& dirs) {
  search_dirs_.insert(search_dirs_.end(), dirs.begin(), dirs.end());
}

bool ssRawFile::OpenPath(const std::string& path) {
  if (path.empty()) return false;
  int fd = open_regular(path);
  if (fd < 0) {
    auto found = plat::resolve_path_nocase(path);
    if (found && *found != path) fd = open_regular(*found);
  }
  if (fd < 0) return false;
  fd_ = fd;
  open_ = true;
  return true;
}

bool ssRawFile::Open(const std::string& name) {
  if (open_) Close();
  if (OpenPath(name)) return true;
  for (const std::string& dir : search_dirs_)
    if (OpenPath(dir + name)) return true;
  return false;
}

int32_t ssRawFile::GetSize() const {
  if (!open_) return -1;
  struct stat st {};
  if (fstat(fd_, &st) != 0 || st.st_size < 0 || st.st_size > kMaxSize) return -1;
  return static_cast<int32_t>(st.st_size);
}

int32_t ssRawFile::Read(void* buffer, size_t capacity, int32_t bytes, int32_t offset) {
  if (!open_ || bytes < -1 || offset < -1) return -1;
  if (offset != -1 && lseek(fd_, offset, SEEK_SET) < 0) return -1;
  int64_t want = bytes;
  if (bytes == -1) {
    // This is the size of the whole file, not what is left: at position 40 of a 100-byte file want
    // is 100, and the loop stops at the end of the file with 60.
    want = GetSize();
    if (want < 0) return -1;
  }
  // Capping capacity at kMaxSize keeps the count within the int32_t result.
  want = std::min<int64_t>(want, static_cast<int64_t>(std::min<size_t>(capacity, kMaxSize)));
  if (want > 0 && !buffer) return -1;
  auto* out = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < want) {
    ssize_t n = ::read(fd_, out + done, static_cast<size_t>(want - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;  // end of file
    done += n;
  }
  return static_cast<int32_t>(done);
}

bool ssRawFile::Close() {
  if (!open_) return false;
  int r = ::close(fd_);
  // Cleared even when close fails, so the destructor or a later Open does not close the same
  // descriptor number again.
  fd_ = -1;
  open_ = false;
  return r == 0;
}

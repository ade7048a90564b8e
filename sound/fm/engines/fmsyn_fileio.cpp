/*
 * Wraps one POSIX descriptor: fd_ is -1 while nothing is open, and Read, Seek and Tell test it
 * first. Open closes the previous file and records the outcome in error_, which Close leaves in
 * place; the file position lives in the descriptor itself.
 */
#include "sound/fm/engines/fmsyn_fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace FM {

FileIO::~FileIO() { Close(); }

bool FileIO::Open(const std::string& path, unsigned flags) {
  Close();
  path_ = path;
  const bool read_only = (flags & kReadOnly) != 0;
  std::string name = path;
  // An exact match wins. The case-blind search is for read-only opens, so a writing open never
  // lands on a differently cased file.
  if (read_only && !plat::path_exists(name))
    if (auto found = plat::resolve_path_nocase(path)) name = *found;
  int mode = read_only ? O_RDONLY : O_RDWR;
  if (flags & kCreate) mode |= O_CREAT | O_TRUNC;
  // Only a regular file: a FIFO in its place reads as a missing file.
  fd_ = plat::open_regular_fd(name, mode, 0644);
  if (fd_ < 0) {
    error_ = errno == ENOENT ? int(kNotFound) : (errno == EBUSY || errno == ETXTBSY) ? int(kSharing) : int(kOther);
    flags_ = 0;
    return false;
  }
  error_ = kNone;
  flags_ = kOpen | (read_only ? unsigned(kReadOnly) : 0u);
  return true;
}

void FileIO::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  flags_ = 0;
}

int64_t FileIO::Read(void* buffer, int64_t n) {
  if (fd_ < 0 || n < 0) return -1;
  int64_t done = 0;
  auto* p = static_cast<char*>(buffer);
  // One read may return fewer bytes than asked, so the loop runs on to n bytes, end of file (a
  // short count) or an error.
  while (done < n) {
    const ssize_t r = ::read(fd_, p + done, size_t(n - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      error_ = kOther;
      return -1;
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

bool FileIO::Seek(int64_t offset, int method) {
  if (fd_ < 0) return false;
  int whence = SEEK_SET;
  if (method == kBegin) offset += origin_;
  if (method == kCurrent) whence = SEEK_CUR;
  if (method == kEnd) whence = SEEK_END;
  return ::lseek(fd_, off_t(offset), whence) >= 0;
}

int64_t FileIO::Tell() const { return fd_ < 0 ? -1 : int64_t(::lseek(fd_, 0, SEEK_CUR)); }

}  // namespace FM

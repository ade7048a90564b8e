// FileIO: the small file class through which the fmsyn engines read their
// sample files. Read-only opens find the file without regard to letter
// case (names written for a case-blind system still match).
#pragma once

#include <cstdint>
#include <string>

namespace FM {

class FileIO {
 public:
  enum Flags : unsigned { kOpen = 1, kReadOnly = 2, kCreate = 4 };
  enum Error : int { kNone = 0, kNotFound = 1, kSharing = 2, kOther = -1 };
  enum Seek : int { kBegin = 0, kCurrent = 1, kEnd = 2 };

  FileIO() = default;
  virtual ~FileIO();
  FileIO(const FileIO&) = delete;
  FileIO& operator=(const FileIO&) = delete;

  // flags: kReadOnly for reading; kCreate creates (truncates); otherwise an
  // existing file opened for reading and writing.
  bool Open(const std::string& path, unsigned flags);
  void Close();
  // Bytes read, or -1 when not open or on failure.
  int64_t Read(void* buffer, int64_t n);
  bool Seek(int64_t offset, int method);
  // Current position, -1 when not open.
  int64_t Tell() const;

  unsigned GetFlags() const { return flags_; }
  int GetError() const { return error_; }
  const std::string& GetPath() const { return path_; }

 private:
  int fd_ = -1;
  unsigned flags_ = 0;
  int error_ = kNone;
  int64_t origin_ = 0;
  std::string path_;
};

}  // namespace FM

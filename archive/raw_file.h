// Plain-file reader of the file players and of the drivers that load player
// programs, BIOS images and data files by name. A name that does not open as
// given is tried behind each directory of the reader's own search list.
// Names written for a case-blind system still open when only the letter case
// differs from the file on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ssRawFile {
 public:
  ssRawFile();
  ~ssRawFile();
  ssRawFile(const ssRawFile&) = delete;
  ssRawFile& operator=(const ssRawFile&) = delete;

  // Appends a directory text that is put directly in front of a file name
  // (so it ends with "/").
  void AddSearchDir(const std::string& dir);
  void AddSearchDirs(const std::vector<std::string>& dirs);

  // Closes a file that is open, then opens name, or else the first
  // "<search dir><name>" that opens. Directories are not opened.
  bool Open(const std::string& name);
  // Reads into buffer, which holds capacity bytes. offset -1 reads at the
  // current position, any other offset from the start of the file. bytes -1
  // asks for the whole file. At most capacity bytes are written. Returns the
  // bytes read (fewer at the end of the file, 0 past it), or -1 when the
  // reader is closed, the request is invalid or the read fails.
  int32_t Read(void* buffer, size_t capacity, int32_t bytes, int32_t offset);
  // The file's size, -1 when closed or 2 GiB or more.
  int32_t GetSize() const;
  // False when no file is open; otherwise whether the close succeeded.
  bool Close();

  bool IsOpen() const { return open_; }

 private:
  bool OpenPath(const std::string& path);

  bool open_ = false;
  int fd_ = -1;
  std::vector<std::string> search_dirs_;
};

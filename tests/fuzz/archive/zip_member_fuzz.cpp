// Fuzz target for the zip member reader: the input is a zip image; every
// member it lists is looked up by name, by another letter case, by CRC-32
// alone and with a wrong CRC-32, sized and read into a bounded buffer.
// Inputs whose first byte is odd are read from a memory-backed file through
// the file source, the others from the memory source.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/unzip.h"

namespace {

constexpr size_t kCapacity = 64 * 1024;

int memory_file() {
  static int fd = memfd_create("zip-fuzz", MFD_CLOEXEC);
  return fd;
}

bool open_image(ssUnZip& set, const uint8_t* data, size_t size) {
  if (size == 0 || (data[0] & 1) == 0) return set.OpenArchiveMemory(data, size);
  int fd = memory_file();
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return false;
  return set.OpenArchiveFile("/proc/self/fd/" + std::to_string(fd));
}

void check(int32_t result, size_t capacity) {
  if (result > 0 && static_cast<size_t>(result) > capacity) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> buffer(kCapacity);
  ssUnZip set;
  if (!open_image(set, data, size)) return 0;
  std::vector<ssUnZip::Member> members = set.ListMembers();
  if (members.size() > 16) members.resize(16);
  for (const ssUnZip::Member& m : members) {
    std::string upper = m.name;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    check(set.GetFileSize(m.name, 0), SIZE_MAX);
    check(set.ReadFile(m.name, buffer.data(), kCapacity, -1, 0), kCapacity);
    check(set.ReadFile(upper, buffer.data(), 100, 0, m.crc32), 100);
    check(set.ReadFile("no such member", buffer.data(), 1000, 1000, m.crc32), 1000);
    check(set.ReadFile(m.name, buffer.data(), kCapacity, 10, m.crc32 ^ 1), kCapacity);
    check(set.GetFileSize("", m.crc32), SIZE_MAX);
  }
  return 0;
}

#include "archive/unzip.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "archive/zip_io.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "titles/rom_index/rom_index.h"

namespace {

std::vector<std::string> g_search_dirs;

// Zip general-purpose flag bit 11: the name is UTF-8.
constexpr uLong kFlagUtf8Name = 0x800;
// Version-made-by high byte 3: the archive was made on a Unix host, whose
// tools store names in UTF-8 without setting the flag.
constexpr uLong kHostUnix = 3;
// Requested names this long or longer are never found by name.
constexpr size_t kMaxMemberName = 256;

bool equal_ascii_nocase(const char* a, size_t a_len, const std::string& b) {
  if (a_len != b.size()) return false;
  for (size_t i = 0; i < a_len; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool has_high_bytes(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// Names are compared in UTF-8 on both sides. The title list gives UTF-8; a
// name in the system code page (932) from elsewhere is converted. A name that
// does not convert is compared as it is.
std::string name_as_utf8(std::string_view name, bool stored_utf8) {
  if (!has_high_bytes(name) || (stored_utf8 && plat::is_utf8(name))) return std::string(name);
  std::string converted;
  if (plat::convert_text("UTF-8", "CP932", name, &converted)) return converted;
  return std::string(name);
}

// The current member's information and name (as a C string: it ends at the
// first zero byte). name_buffer holds kNameBuffer bytes. False when the
// directory entry cannot be read.
constexpr size_t kNameBuffer = 0x10000 + 1;  // the name length is a 16-bit field

// The thread's name buffer, made once: a lookup walks the directory of
// every archive it is asked about, and each walk would otherwise allocate
// and free these 64 KB again. Each name is used before the next is read.
char* thread_name_buffer() {
  thread_local const std::unique_ptr<char[]> buffer(new char[kNameBuffer]);
  return buffer.get();
}

bool current_member(unzFile zip, unz_file_info64* info, char* name_buffer, std::string_view* name) {
  if (unzGetCurrentFileInfo64(zip, info, name_buffer, name_buffer ? kNameBuffer : 0, nullptr, 0, nullptr, 0) !=
      UNZ_OK)
    return false;
  if (name) *name = std::string_view(name_buffer, strnlen(name_buffer, info->size_filename));
  return true;
}

// A member's name is UTF-8 when its UTF-8 flag is set or a Unix host made
// the archive; otherwise it is in the code page of the system that made it.
bool name_is_utf8(const unz_file_info64& info) {
  return (info.flag & kFlagUtf8Name) || (info.version >> 8) == kHostUnix;
}

bool member_name_matches(const unz_file_info64& info, std::string_view stored, const std::string& wanted_utf8) {
  return ssUnZip::MemberNameMatches(stored, name_is_utf8(info), wanted_utf8);
}

// Steps to the next member: 1 moved, 0 end of the directory, -1 the
// directory cannot be read.
int next_member(unzFile zip) {
  int r = unzGoToNextFile(zip);
  if (r == UNZ_OK) return 1;
  return r == UNZ_END_OF_LIST_OF_FILE ? 0 : -1;
}

// Walks the directory from its first member, handing each member's
// information and name to `visit` until it answers true (the member is then
// current): 0 when one did, 1 at the end of the directory, -1 when the
// directory cannot be read.
template <typename Visit>
int walk_directory(unzFile zip, Visit visit) {
  char* const buffer = thread_name_buffer();
  unz_file_info64 info;
  std::string_view stored;
  if (unzGoToFirstFile(zip) != UNZ_OK) return -1;
  for (;;) {
    if (!current_member(zip, &info, buffer, &stored)) return -1;
    if (visit(info, stored)) return 0;
    const int step = next_member(zip);
    if (step < 0) return -1;
    if (step == 0) return 1;
  }
}

}  // namespace

ssUnZip::ssUnZip() = default;

ssUnZip::~ssUnZip() {
  ssUnZip::Close();
}

void ssUnZip::SetSearchDirs(std::vector<std::string> dirs) { g_search_dirs = std::move(dirs); }

const std::vector<std::string>& ssUnZip::GetSearchDirectoryList() { return g_search_dirs; }

const std::vector<std::string>& ssUnZip::GetSearchDirs() const { return g_search_dirs; }

bool ssUnZip::OpenArchiveFile(const std::string& path) {
  unzFile zip = zip_io_open_file(path);
  if (!zip) return false;
  archives_.push_back(zip);
  return true;
}

bool ssUnZip::OpenArchiveMemory(const void* data, size_t size) {
  unzFile zip = zip_io_open_memory(data, size);
  if (!zip) return false;
  archives_.push_back(zip);
  return true;
}

bool ssUnZip::Open(const std::string& archive_list) {
  ssNameCache* index = ssNameCache::GetInstance();
  bool opened = false;
  for (const std::string& name : split_archive_list(archive_list)) {
    std::string path;
    if (index->Resolve(name, &path, false)) {
      // The index's answer is final for this name, even when it is not a zip.
      opened |= OpenArchiveFile(path);
      continue;
    }
    for (const std::string& dir : GetSearchDirs()) {
      auto found = plat::resolve_path_nocase(dir + name + ".zip");
      if (found && !plat::is_directory(*found) && OpenArchiveFile(*found)) {
        opened = true;
        break;
      }
    }
  }
  return opened;
}

bool ssUnZip::Close() {
  for (void* zip : archives_) unzClose(zip);
  archives_.clear();
  return true;
}

bool ssUnZip::MemberNameMatches(std::string_view stored, bool stored_utf8, const std::string& wanted_utf8) {
  const std::string name = name_as_utf8(stored, stored_utf8);
  if (equal_ascii_nocase(name.data(), name.size(), wanted_utf8)) return true;
  // A tool that wrote UTF-8 without saying so: the name as it is.
  return name != stored && equal_ascii_nocase(stored.data(), stored.size(), wanted_utf8);
}

bool ssUnZip::WantedName(const std::string& name, std::string* utf8) {
  if (name.size() >= kMaxMemberName) return false;
  // A wanted name that is already UTF-8 stays as it is.
  *utf8 = name_as_utf8(name, true);
  return true;
}

int ssUnZip::FindEntry(void* archive, const std::string& name, uint32_t crc32, uint64_t* size) {
  unzFile zip = archive;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return -1;
  if (global.number_entry == 0) return 1;

  unz_file_info64 info;
  if (std::string wanted; WantedName(name, &wanted)) {
    const int walked = walk_directory(zip, [&](const unz_file_info64& member, std::string_view stored) {
      if (!member_name_matches(member, stored, wanted)) return false;
      info = member;
      return true;
    });
    if (walked < 0) return -1;
    if (walked == 0) {
      if (crc32 != 0 && info.crc != crc32) return 1;  // this archive's copy is another file
      *size = info.uncompressed_size;
      return 0;
    }
  }
  if (crc32 == 0) return 1;
  if (unzGoToFirstFile(zip) != UNZ_OK) return 1;
  for (;;) {
    if (!current_member(zip, &info, nullptr, nullptr)) return -1;
    if (info.crc == crc32) {
      *size = info.uncompressed_size;
      return 0;
    }
    int step = next_member(zip);
    if (step < 0) return -1;
    if (step == 0) return 1;
  }
}

int ssUnZip::ListDirectory(void* archive, std::vector<DirectoryEntry>* entries) {
  unzFile zip = archive;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return -1;
  if (global.number_entry == 0) return 1;
  return walk_directory(zip, [entries](const unz_file_info64& info, std::string_view stored) {
    entries->push_back({std::string(stored), name_is_utf8(info), info.uncompressed_size});
    return false;
  });
}

namespace {
std::atomic<ssUnZip::MemberProbe> g_member_probe{nullptr};
}  // namespace

void ssUnZip::SetMemberProbe(MemberProbe probe) { g_member_probe.store(probe); }

void ssUnZip::ProbeMember(const std::string& name) const {
  if (MemberProbe probe = g_member_probe.load(std::memory_order_relaxed)) probe(*this, name);
}

int32_t ssUnZip::GetFileSize(const std::string& name, uint32_t crc32) {
  ProbeMember(name);
  for (void* zip : archives_) {
    uint64_t size = 0;
    int found = FindEntry(zip, name, crc32, &size);
    if (found < 0) return -1;
    if (found == 0)
      return size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? -1 : static_cast<int32_t>(size);
  }
  return -1;
}

int32_t ssUnZip::ReadFile(const std::string& name, void* buffer, size_t capacity, int32_t length,
                          uint32_t crc32) {
  ProbeMember(name);
  for (void* zip : archives_) {
    int32_t result = 0;
    if (ReadEntry(zip, name, crc32, buffer, capacity, length, &result)) return result;
  }
  return -1;
}

bool ssUnZip::ReadEntry(void* archive, const std::string& name, uint32_t crc32, void* buffer, size_t capacity,
                        int32_t length, int32_t* result) {
  unzFile zip = archive;
  uint64_t size = 0;
  const int found = FindEntry(zip, name, crc32, &size);
  *result = -1;
  if (found < 0) return true;
  if (found > 0) return false;

  uint64_t want = length <= 0 ? size : static_cast<uint64_t>(length);
  want = std::min<uint64_t>({want, size, capacity, static_cast<uint64_t>(std::numeric_limits<int32_t>::max())});
  if (want > 0 && !buffer) {
    *result = UNZ_PARAMERROR;
    return true;
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;  // e.g. a method the reader lacks
  const int got = want > 0 ? unzReadCurrentFile(zip, buffer, static_cast<unsigned>(want)) : 0;
  // Closing checks the data's CRC-32 once the whole member has been read.
  const int closed = unzCloseCurrentFile(zip);
  if (got < 0) *result = got;
  else if (static_cast<uint64_t>(got) < want) *result = UNZ_BADZIPFILE;  // data end before the stated size
  else if (closed == UNZ_CRCERROR) *result = UNZ_CRCERROR;
  else *result = got;
  return true;
}

std::vector<ssUnZip::Member> ssUnZip::ListMembers() const {
  std::vector<Member> members;
  char* const buffer = thread_name_buffer();
  for (void* zip : archives_) {
    if (unzGoToFirstFile(zip) != UNZ_OK) continue;
    do {
      unz_file_info64 info;
      std::string_view name;
      if (!current_member(zip, &info, buffer, &name)) break;
      members.push_back({std::string(name), info.uncompressed_size, static_cast<uint32_t>(info.crc)});
    } while (next_member(zip) > 0);
  }
  return members;
}

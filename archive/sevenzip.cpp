#include "archive/sevenzip.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <locale.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/files.h"
#include "titles/rom_index/rom_index.h"

namespace {

constexpr size_t kReadBlock = 10240;

// libarchive, loaded with the first 7z set opened: most runs open none, and
// the library brings a dozen of its own that every start would load. Without
// it no 7z set opens.
struct LibArchive {
  decltype(&archive_read_new) read_new = nullptr;
  decltype(&archive_read_support_format_7zip) support_7zip = nullptr;
  decltype(&archive_read_support_format_zip) support_zip = nullptr;
  decltype(&archive_read_support_filter_all) support_filters = nullptr;
  decltype(&archive_read_open_filename) open_filename = nullptr;
  decltype(&archive_read_free) read_free = nullptr;
  decltype(&archive_read_next_header) next_header = nullptr;
  decltype(&archive_read_data) read_data = nullptr;
  decltype(&archive_entry_pathname_utf8) pathname_utf8 = nullptr;
  decltype(&archive_entry_pathname) pathname = nullptr;
  decltype(&archive_entry_size_is_set) size_is_set = nullptr;
  decltype(&archive_entry_size) size = nullptr;
  bool ready = false;
};

const LibArchive& libarchive() {
  static const LibArchive lib = [] {
    LibArchive l;
    // The system's library only (its ABI name, then the plain one), never
    // one beside a title's files.
    void* library = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    if (!library) library = dlopen("libarchive.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) return l;
    bool all = true;
    auto get = [&all, library](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, name));
      all = all && fn != nullptr;
    };
    get(l.read_new, "archive_read_new");
    get(l.support_7zip, "archive_read_support_format_7zip");
    get(l.support_zip, "archive_read_support_format_zip");
    get(l.support_filters, "archive_read_support_filter_all");
    get(l.open_filename, "archive_read_open_filename");
    get(l.read_free, "archive_read_free");
    get(l.next_header, "archive_read_next_header");
    get(l.read_data, "archive_read_data");
    get(l.pathname_utf8, "archive_entry_pathname_utf8");
    get(l.pathname, "archive_entry_pathname");
    get(l.size_is_set, "archive_entry_size_is_set");
    get(l.size, "archive_entry_size");
    l.ready = all;
    return l;
  }();
  return lib;
}

// The thread's locale is UTF-8 while the object lives: libarchive turns a
// 7z member's UTF-16 name into the locale's character set, and in the C
// locale the program runs in, any name beyond ASCII would be lost.
class Utf8Names {
 public:
  Utf8Names() {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8) previous_ = uselocale(utf8);
  }
  ~Utf8Names() {
    if (previous_) uselocale(previous_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

// A libarchive reader over one file, for 7z and zip archives (compressed or
// stored members); closed and freed with the object.
class Reader {
 public:
  explicit Reader(const std::string& path) : lib_(libarchive()), a_(lib_.ready ? lib_.read_new() : nullptr) {
    if (!a_) return;
    lib_.support_7zip(a_);
    lib_.support_zip(a_);
    lib_.support_filters(a_);
    open_ = lib_.open_filename(a_, path.c_str(), kReadBlock) == ARCHIVE_OK;
  }
  ~Reader() {
    if (a_) lib_.read_free(a_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool is_open() const { return open_; }
  // The next member's header: 1 moved, 0 end of the archive, -1 the archive
  // cannot be read further.
  int next(archive_entry** entry) {
    const int r = lib_.next_header(a_, entry);
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) return 1;
    return r == ARCHIVE_EOF ? 0 : -1;
  }
  // Decompresses up to `want` bytes of the current member into dest; the
  // bytes read, or -1 when the data do not decompress.
  int64_t read(uint8_t* dest, size_t want) {
    size_t got = 0;
    while (got < want) {
      const la_ssize_t n = lib_.read_data(a_, dest + got, want - got);
      if (n < 0) return -1;
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
  }

 private:
  Utf8Names names_;  // first: the archive is read (and freed) in it
  const LibArchive& lib_;
  archive* a_;
  bool open_ = false;
};

// A 7z archive opens with its signature header: six signature bytes, two of
// version, the CRC-32 of the start header, then the start header (the next
// header's offset, size and CRC: 8 + 8 + 4 bytes). A file that carries the
// signature but not the start header's CRC is damaged: its next-header
// offset and size are not to be trusted. Files without the signature are
// taken for zips.
enum class Kind { kNone, kZip, kSevenZip };
Kind archive_kind(const std::string& path) {
  static constexpr uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  uint8_t head[32];
  std::FILE* f = plat::open_regular_file(path);
  if (!f) return Kind::kNone;
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got < sizeof kSignature || std::memcmp(head, kSignature, sizeof kSignature) != 0) return Kind::kZip;
  if (got < sizeof head) return Kind::kNone;
  const uint32_t stored = uint32_t(head[8]) | uint32_t(head[9]) << 8 | uint32_t(head[10]) << 16 | uint32_t(head[11]) << 24;
  return crc32(0, head + 12, 20) == stored ? Kind::kSevenZip : Kind::kNone;
}

// A 7z member's name as the zip set's name rule takes it: UTF-8 when
// libarchive can give it so (7z stores names in UTF-16), else as stored;
// false when the entry has neither.
bool member_name(archive_entry* entry, std::string* name, bool* utf8) {
  if (const char* u = libarchive().pathname_utf8(entry)) {
    *name = u;
    *utf8 = true;
    return true;
  }
  const char* stored = libarchive().pathname(entry);
  if (!stored) return false;
  *name = stored;
  *utf8 = false;
  return true;
}

bool name_is(archive_entry* entry, const std::string& wanted_utf8) {
  std::string name;
  bool utf8 = false;
  return member_name(entry, &name, &utf8) && ssUnZip::MemberNameMatches(name, utf8, wanted_utf8);
}

// The recorded uncompressed size, -1 when the archive records none or one
// that does not fit the set's 32-bit results.
int64_t recorded_size(archive_entry* entry) {
  if (!libarchive().size_is_set(entry)) return -1;
  const int64_t size = libarchive().size(entry);
  if (size < 0 || size > std::numeric_limits<int32_t>::max()) return -1;
  return size;
}

// Walks the members of the 7z archive at `path` named `wanted_utf8`, until
// `take` (reader, entry) answers true; whether one did.
template <typename Take>
bool take_member(const std::string& path, const std::string& wanted_utf8, Take take) {
  Reader reader(path);
  if (!reader.is_open()) return false;
  archive_entry* entry = nullptr;
  while (reader.next(&entry) > 0)
    if (name_is(entry, wanted_utf8) && take(reader, entry)) return true;
  return false;
}

}  // namespace

ssSevenZip::ssSevenZip() = default;

ssSevenZip::~ssSevenZip() { ssSevenZip::Close(); }

bool ssSevenZip::OpenArchivePath(const std::string& path) {
  const Kind kind = archive_kind(path);
  if (kind == Kind::kNone) return false;
  if (kind == Kind::kZip) {
    if (!OpenArchiveFile(path)) return false;
    paths_.push_back(path);
    zips_.push_back(Count() - 1);
    members_.emplace_back();
    zip_listings_.emplace_back();
    return true;
  }
  Reader reader(path);
  if (!reader.is_open()) return false;
  archive_entry* entry = nullptr;
  // An archive whose first header does not read is not an archive of ours;
  // an empty one is. The members are those a walk meets before its headers
  // end or stop reading, as every lookup's own walk would meet them.
  int step = reader.next(&entry);
  if (step < 0) return false;
  std::vector<Member> members;
  for (; step > 0; step = reader.next(&entry)) {
    Member m;
    m.named = member_name(entry, &m.name, &m.name_utf8);
    m.size = recorded_size(entry);
    members.push_back(std::move(m));
  }
  paths_.push_back(path);
  zips_.push_back(-1);
  members_.push_back(std::move(members));
  zip_listings_.emplace_back();
  return true;
}

bool ssSevenZip::Holds(size_t index, const std::string& wanted_utf8) const {
  for (const Member& m : members_[index])
    if (m.named && MemberNameMatches(m.name, m.name_utf8, wanted_utf8)) return true;
  return false;
}

int ssSevenZip::FindInZip(size_t index, const std::string& wanted_utf8, uint64_t* size) {
  ZipListing& listing = zip_listings_[index];
  if (!listing.listed) {
    listing.end = ListDirectory(archives_[static_cast<size_t>(zips_[index])], &listing.entries);
    listing.listed = true;
  }
  for (const DirectoryEntry& e : listing.entries)
    if (MemberNameMatches(e.name, e.utf8, wanted_utf8)) {
      *size = e.size;
      return 0;
    }
  return listing.end;
}

bool ssSevenZip::Open(const std::string& archive_list) {
  ssNameCache* index = ssNameCache::GetInstance();
  bool opened = false;
  for (const std::string& name : split_archive_list(archive_list)) {
    std::string path;
    if (index->Resolve(name, &path, false)) {
      // The index's answer is final for this name.
      opened |= OpenArchivePath(path);
      continue;
    }
    for (const std::string& dir : GetSearchDirs()) {
      for (const char* extension : {".7z", ".zip"}) {
        auto found = plat::resolve_path_nocase(dir + name + extension);
        if (found && !plat::is_directory(*found) && OpenArchivePath(*found)) opened = true;
      }
    }
  }
  return opened;
}

bool ssSevenZip::Close() {
  ssUnZip::Close();
  paths_.clear();
  zips_.clear();
  members_.clear();
  zip_listings_.clear();
  return true;
}

int32_t ssSevenZip::GetFileSize(const std::string& name, uint32_t) {
  ProbeMember(name);
  std::string wanted;
  if (!WantedName(name, &wanted)) return -1;
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (zips_[i] >= 0) {
      uint64_t size = 0;
      const int found = FindInZip(i, wanted, &size);
      if (found < 0) return -1;
      if (found == 0) return size > uint64_t(std::numeric_limits<int32_t>::max()) ? -1 : static_cast<int32_t>(size);
      continue;
    }
    for (const Member& m : members_[i])
      if (m.size >= 0 && m.named && MemberNameMatches(m.name, m.name_utf8, wanted))
        return static_cast<int32_t>(m.size);
  }
  return -1;
}

int32_t ssSevenZip::ReadFile(const std::string& name, void* buffer, size_t capacity, int32_t length,
                             uint32_t) {
  ProbeMember(name);
  if (!buffer) return -1;
  std::string wanted;
  if (!WantedName(name, &wanted)) return -1;
  auto* dest = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (zips_[i] >= 0) {
      // ReadEntry's own lookup would give the same answer: an absent name
      // asks the next archive, a directory that does not read fails.
      uint64_t size = 0;
      const int found = FindInZip(i, wanted, &size);
      if (found > 0) continue;
      if (found < 0) return -1;
      int32_t result = -1;
      if (ReadEntry(archives_[static_cast<size_t>(zips_[i])], name, 0, buffer, capacity, length, &result))
        return result < 0 ? result : 0;
      continue;
    }
    // A name the archive does not hold reads nothing from it.
    if (!Holds(i, wanted)) continue;
    const bool read = take_member(paths_[i], wanted, [&](Reader& reader, archive_entry* entry) {
      // length < 1 asks for the whole member; a member whose size is not
      // recorded is read to its end. Nothing goes past the caller's buffer.
      size_t want = capacity;
      if (length >= 1) {
        want = std::min(capacity, static_cast<size_t>(length));
      } else if (const int64_t size = recorded_size(entry); size >= 0) {
        want = std::min(capacity, static_cast<size_t>(size));
      }
      // Data that do not decompress: the walk goes on.
      return reader.read(dest, want) >= 0;
    });
    if (read) return 0;
  }
  return -1;
}

/*
 * Keeps the DOS's records in host memory: command lines, paths, current directories and files. A
 * path is built by copying a drive's current directory and combining the given text onto it. The
 * file system cuts off the last component to find a directory record, then matches that component
 * as an 8.3 name among the files with that record's id. Directory records come into being only
 * with a file, so a lookup can tell a missing directory from a missing file.
 */
#include "machines/dos/dos_files.h"

#include <algorithm>
#include <cstring>

#include "machines/dos/dos_text.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Past the rest of a component, by whole characters.
const char* skip_component(const char* p) {
  while (*p && !is_separator(*p)) p += std::max(1, sjis_char_length(p));
  return p;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// ---- Command lines ------------------------------------------------------------------------

void CPCHDosCmdList::Add(const char* line) {
  // A null line still adds an entry, one whose word and tail are both empty.
  CPCHDosCommand* c = commands_.Append();
  if (!line) return;
  sjis_copy(c->text, skip_blanks(line), CPCHDosCommand::kLineMax + 1);
  const size_t length = std::strlen(c->text);
  // The word ends at the first control byte or blank (80h and above belong to it).
  size_t end = 0;
  while (end < length && static_cast<uint8_t>(c->text[end]) > 0x20) ++end;
  // The rest moves up one byte so that a 0 fits in and the tail keeps its separator: "CD \DATA"
  // has end 2, seven bytes move from 2 to 3, and the tail at 3 reads " \DATA".
  if (end < length) {
    std::memmove(c->text + end + 1, c->text + end, length - end + 1);
    c->text[end] = 0;
    c->tail = static_cast<uint8_t>(end + 1);
  } else {
    // Without arguments the tail points at the word's own 0 and reads as empty text.
    c->tail = static_cast<uint8_t>(length);
  }
}

const CPCHDosCommand* CPCHDosCmdList::Next() {
  if (cursor_ >= commands_.Count()) return nullptr;
  return commands_.GetAt(cursor_++);
}

// ---- Paths ----------------------------------------------------------------------------------

void CPCHDosPath::Assign(uint8_t d, const char* t) {
  drive = d;
  text[0] = 0;
  if (t && DrivePrefix(t)) {
    drive = static_cast<uint8_t>(DrivePrefix(t));
    t += 2;
  }
  Combine(t);
}

// Walks p component by component over the directory already in text: "GAME\BGM" with "..\SE" is
// first cut to "GAME" and ends as "GAME\SE". A leading separator makes the path absolute by
// emptying text first.
void CPCHDosPath::Combine(const char* p) {
  if (!p) return;
  if (is_separator(*p)) text[0] = 0;
  // A '.' or '..' that ends the text steps like '.\' or '..\' as long as
  // this text has named no component of its own ("CD .." goes up); after
  // one it is a component like any other ("X\.." keeps "..").
  bool appended = false;
  for (;;) {
    while (is_separator(*p)) ++p;
    if (!*p) break;
    const bool last_step = !appended;
    if (p[0] == '.' && (is_separator(p[1]) || (p[1] == 0 && last_step))) {
      p += 1;
      continue;
    }
    if (p[0] == '.' && p[1] == '.' && (is_separator(p[2]) || (p[2] == 0 && last_step))) {
      CutToDir();
      p += 2;
      continue;
    }
    size_t length = std::strlen(text);
    // Room is needed for a separator, if text has anything, and at least one byte: 61 bytes still
    // take a component, 62 do not.
    if (length + (length ? 2 : 1) > static_cast<size_t>(kTextMax)) {
      p = skip_component(p);  // no room: the component is dropped
      continue;
    }
    if (length) {
      text[length] = '\\';
      text[length + 1] = 0;
    }
    // AppendComponent may stop inside a long component; the rest is skipped so the loop goes on at
    // a separator or the end.
    p = skip_component(AppendComponent(p));
    appended = true;
  }
}

const char* CPCHDosPath::AppendComponent(const char* p) {
  size_t length = std::strlen(text);
  while (*p && !is_separator(*p)) {
    const int n = sjis_char_length(p);
    // A two-byte character that would not fit whole is left out, never halved. A length of 0 has
    // to stop the loop too, as p would no longer advance.
    if (n == 0 || length + static_cast<size_t>(n) > static_cast<size_t>(kTextMax)) break;
    if (n == 1) {
      text[length++] = ascii_upper(*p);
    } else {
      text[length++] = p[0];
      text[length++] = p[1];
    }
    p += n;
  }
  text[length] = 0;
  return p;
}

void CPCHDosPath::CutToDir() {
  // Without a '\' the single component goes and the root is left, so ".." at the root stays there.
  char* cut = const_cast<char*>(sjis_find_last(text, '\\'));
  if (cut) *cut = 0;
  else text[0] = 0;
}

void CPCHDosPath::ReplaceExtension(const char* ext) {
  char* name = const_cast<char*>(FileNamePart(text));
  // The dot is cut as well, so ext brings its own: "PLAY.COM" with ".EXE" becomes "PLAY.EXE". A
  // name without a dot just gets ext added.
  if (char* dot = const_cast<char*>(sjis_find_last(name, '.'))) *dot = 0;
  AppendComponent(ext);
}

bool CPCHDosPath::LastHasDot() const { return sjis_find_char(FileNamePart(text), '.') != nullptr; }

void CPCHDosPath::FormatFull(char* dst, uint32_t size) const {
  if (size == 0) return;
  const char head[4] = {static_cast<char>(drive + 0x40), ':', '\\', 0};
  sjis_copy(dst, head, size);
  sjis_append(dst, text, size);
}

int CPCHDosPath::Compare(const CPCHDosPath& other) const {
  // Tells equal from different only; the 1 gives no order.
  return drive == other.drive && std::strcmp(text, other.text) == 0 ? 0 : 1;
}

const char* CPCHDosPath::FileNamePart(const char* t) {
  const char* slash = sjis_find_last(t, '\\');
  return slash ? slash + 1 : t;
}

void CPCHDosPath::ToName83(const char* path, uint8_t name[11]) {
  std::memset(name, ' ', 11);
  const char* part = FileNamePart(path);
  // The first dot divides the name, and both halves are cut to size: "LONGFILENAME.DATA" becomes
  // "LONGFILE" and "DAT".
  const char* dot = sjis_find_char(part, '.');
  const size_t base = dot ? static_cast<size_t>(dot - part) : std::strlen(part);
  std::memcpy(name, part, std::min<size_t>(base, 8));
  if (dot) std::memcpy(name + 8, dot + 1, std::min<size_t>(std::strlen(dot + 1), 3));
}

int CPCHDosPath::DrivePrefix(const char* t) {
  if (!t || !is_letter(t[0]) || t[1] != ':') return 0;
  return ascii_upper(t[0]) - 'A' + 1;
}

// ---- Drives -----------------------------------------------------------------------------------

void CPCHDosDrives::Init() {
  current_ = 1;
  for (auto& d : dirs_) d[0] = 0;
}

int CPCHDosDrives::ResolvePath(CPCHDosPath& path, const char* t) const {
  if (current_ < 1 || current_ > kDrives) return 15;
  path.drive = static_cast<uint8_t>(current_);
  std::memcpy(path.text, dirs_[current_ - 1], sizeof path.text);
  if (const int d = CPCHDosPath::DrivePrefix(t)) {
    path.drive = static_cast<uint8_t>(d);
    t += 2;
  }
  // An absolute text discards the directory copied above; a null text leaves it as the result.
  path.Combine(t);
  return 0;
}

// The directory is not looked up in the file system, so a path without files is accepted. A drive
// prefix picks whose directory changes; the current drive stays the same.
int CPCHDosDrives::ChangeDir(const char* t) {
  int d = CPCHDosPath::DrivePrefix(t);
  if (d) t += 2;
  else d = current_;
  if (d < 1 || d > kDrives) return 15;
  CPCHDosPath path;
  path.drive = static_cast<uint8_t>(d);
  std::memcpy(path.text, dirs_[d - 1], sizeof path.text);
  path.Combine(t);
  std::memcpy(dirs_[d - 1], path.text, sizeof path.text);
  return 0;
}

int CPCHDosDrives::GetCurrentDir(CPCHDosPath& path, int drive) const {
  const int d = drive ? drive : current_;
  if (d < 1 || d > kDrives) return 15;
  path.drive = static_cast<uint8_t>(d);
  std::memcpy(path.text, dirs_[d - 1], sizeof path.text);
  return 0;
}

// ---- Files ---------------------------------------------------------------------------------------

void CPCHDosFile::Clear() {
  Release();
  length = 0;
  preset = 0;
  write_lock = 0;
}

// Swapping with an empty vector gives the storage back, where clear() would keep its capacity.
void CPCHDosFile::Release() { std::vector<uint8_t>().swap(data_); }

uint8_t* CPCHDosFile::BeginWrite(uint32_t offset, uint32_t n) {
  if (write_lock) return nullptr;
  // Summed in 64 bits, so a large offset plus n cannot wrap round and pass the limit.
  const uint64_t end = static_cast<uint64_t>(offset) + n;
  if (end > kMaxLength) return nullptr;
  // Locked only after both checks, so a refused write leaves the file readable. The caller must
  // end with EndWrite, or later reads and writes find the file locked.
  write_lock = 1;
  if (end > length) {
    data_.resize(static_cast<size_t>(end), 0);
    length = static_cast<uint32_t>(end);
  }
  if (data_.empty()) data_.reserve(1);  // a pointer even for an empty file
  return data_.data() + offset;
}

const uint8_t* CPCHDosFile::ReadAt(uint32_t position, uint32_t& n) const {
  // position below length keeps the subtraction from wrapping: at 100 of 130 bytes, a request for
  // 50 is cut to 30.
  if (!write_lock && position < length) {
    n = std::min(n, length - position);
    return data_.data() + position;
  }
  n = 0;
  return nullptr;
}

void CPCHDosFile::FormatName(char* dst) const {
  int o = 0;
  for (int i = 0; i < 8 && name[i] != ' '; ++i) dst[o++] = static_cast<char>(name[i]);
  // The dot is written even without an extension: "README" gives "README.".
  dst[o++] = '.';
  for (int i = 8; i < 11 && name[i] != ' '; ++i) dst[o++] = static_cast<char>(name[i]);
  dst[o] = 0;
}

// ---- File system ----------------------------------------------------------------------------------

bool CPCHDosFileSystem::FindDir(int32_t& id, const CPCHDosPath& path, bool create) {
  // The path's last component is taken as the file: "GAME\A.DAT" looks for "GAME", and "A.DAT" for
  // the root.
  CPCHDosPath dir = path;
  dir.CutToDir();
  if (const CPCHDosDir* d = dirs_.FindIf([&](const CPCHDosDir& e) { return e.path.Compare(dir) == 0; })) {
    id = d->id;
    return true;
  }
  if (!create) return false;
  CPCHDosDir* d = dirs_.Append();
  d->path = dir;
  d->id = next_id_++;
  id = d->id;
  return true;
}

CPCHDosFile* CPCHDosFileSystem::CreateFile(const CPCHDosPath& path) {
  int32_t id = 0;
  if (!FindDir(id, path, true)) return nullptr;
  CPCHDosFile* f = files_.Append();
  f->Clear();
  f->dir_id = static_cast<uint32_t>(id);
  CPCHDosPath::ToName83(path.text, f->name);
  return f;
}

int CPCHDosFileSystem::FindFile(const CPCHDosPath& path, CPCHDosFile*& file) {
  file = nullptr;
  int32_t id = 0;
  if (!FindDir(id, path, false)) return 3;
  uint8_t name[11];
  CPCHDosPath::ToName83(path.text, name);
  file = FindInDir(id, name);
  return file ? 0 : 2;
}

// Compared byte for byte over all 11 bytes, blanks included; a '?' in the pattern matches only
// itself.
CPCHDosFile* CPCHDosFileSystem::FindInDir(int32_t id, const uint8_t pattern[11]) {
  return files_.FindIf([&](const CPCHDosFile& f) {
    return f.dir_id == static_cast<uint32_t>(id) && std::memcmp(f.name, pattern, 11) == 0;
  });
}

// Clear leaves preset at 0, so a file given no number afterwards also matches n = 0.
CPCHDosFile* CPCHDosFileSystem::FindByPreset(uint32_t n) {
  return files_.FindIf([&](const CPCHDosFile& f) { return f.preset == n; });
}

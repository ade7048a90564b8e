/*
 * Finds archive files by base name without regard to letter case. A scan walks the directories and
 * fills names_ with lower-case keys and on-disk paths, and notes in scanned_ where it has been;
 * Resolve answers from names_ and, for a name with a directory part, falls back to probing below
 * scanned_. Resolve's marks in used_ decide what PruneUnused keeps, so the order is scan or load,
 * resolve, then prune. One mutex guards these three containers, and another guards the
 * process-wide instance pointer.
 */
#include "titles/rom_index/rom_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/files.h"

namespace {

// Guards the pointer only, not its use: GetInstance hands it out and releases the lock, so
// DestroyInstance must wait until no thread still works with the index.
std::mutex g_instance_mutex;
ssNameCache* g_instance = nullptr;

// Longest directory part and file-name part of a name that is split.
constexpr size_t kMaxPathComponent = 255;

// The size test comes first because the subtraction would wrap round for a text shorter than the
// tail.
bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The directory part of a name ends at its last separator.
size_t directory_part_length(const std::string& name) {
  // "dir/game" gives 4, the separator included; "game" gives 0.
  size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? 0 : cut + 1;
}

// A directory as it is written in the settings, turned into the prefix the
// scan puts before the names it finds: native separators, a trailing "/",
// and the directory's on-disk letter case when only another case exists.
std::string directory_prefix(const std::string& dir) {
  std::string native = plat::to_native_separators(dir);
  if (!native.empty() && native.back() != '/') native += '/';
  // An empty directory stays empty and stands for the current one: ScanLocked opens "." for it but
  // puts no prefix before the names.
  if (native.empty() || plat::is_directory(native)) return native;
  auto found = plat::resolve_path_nocase(native);
  if (found && plat::is_directory(*found)) {
    std::string on_disk = *found;
    if (on_disk.back() != '/') on_disk += '/';
    return on_disk;
  }
  return native;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::vector<std::string> split_archive_list(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) {
      names.emplace_back(list.substr(start));
      break;
    }
    names.emplace_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

ssNameCache* ssNameCache::GetInstance() {
  std::lock_guard<std::mutex> lock(g_instance_mutex);
  if (!g_instance) g_instance = new ssNameCache();
  return g_instance;
}

void ssNameCache::DestroyInstance() {
  std::lock_guard<std::mutex> lock(g_instance_mutex);
  delete g_instance;
  g_instance = nullptr;
}

void ssNameCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  names_.clear();
  used_.clear();
  scanned_.clear();
}

void ssNameCache::ScanDirectories(const std::vector<std::string>& dirs, bool recursive) {
  for (const std::string& dir : dirs) ScanDirectory(dir, recursive);
}

// The lock is held for the whole walk, so a Resolve on another thread waits until the scan ends.
// The set of visited directories lasts for this one call.
void ssNameCache::ScanDirectory(const std::string& dir, bool recursive) {
  std::lock_guard<std::mutex> lock(mutex_);
  Visited visited;
  ScanLocked(directory_prefix(dir), recursive, &visited);
}

void ssNameCache::ScanLocked(const std::string& dir, bool recursive, Visited* visited) {
  // Noted before the directory is opened, so one that is missing now is still probed by Resolve
  // later. Subdirectories reached by the recursion are noted too.
  scanned_.push_back(dir);
  const std::string open_name = dir.empty() ? std::string(".") : dir;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(open_name.c_str()), closedir);
  if (!handle) return;
  struct stat self {};
  // The starting directory is entered by device and inode as well, so that a link back to it is
  // not walked again.
  if (stat(open_name.c_str(), &self) == 0) visited->insert({self.st_dev, self.st_ino});

  while (dirent* item = readdir(handle.get())) {
    std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    bool is_dir = item->d_type == DT_DIR;
    bool is_file = item->d_type == DT_REG;
    struct stat st {};
    // Directories are looked up even when readdir already names their kind, because the visited
    // test below needs their device and inode. Regular files are spared the call.
    if (!is_file) {
      // Links and unknown kinds are looked through; what cannot be looked
      // at (a dangling link) is not an archive that could be opened.
      if (stat((dir + name).c_str(), &st) != 0) continue;
      is_dir = S_ISDIR(st.st_mode);
    }
    if (is_dir) {
      if (!recursive) continue;
      if (!visited->insert({st.st_dev, st.st_ino}).second) continue;
      ScanLocked(dir + name + "/", recursive, visited);
    } else {
      IndexFile(dir, name);
    }
  }
}

// "Game.ZIP" in "roms/" is stored as key "game" with path "roms/Game.ZIP". A name with none of the
// extensions is passed over.
void ssNameCache::IndexFile(const std::string& dir, const std::string& name) {
  std::string lower = ascii_lower(name);
  for (const std::string& ext : extensions_) {
    if (!ends_with(lower, ext)) continue;
    std::string key = lower.substr(0, lower.size() - ext.size());
    names_.emplace(std::move(key), dir + name);  // the first found keeps the key
    return;
  }
}

bool ssNameCache::Resolve(const std::string& name, std::string* path, bool mark_used) {
  std::string key = ascii_lower(name);
  std::lock_guard<std::mutex> lock(mutex_);
  auto hit = names_.find(key);
  if (hit != names_.end()) {
    if (path) *path = hit->second;
    if (mark_used) used_.insert(key);
    return true;
  }
  size_t dir_len = directory_part_length(key);
  // Probing touches the disk, so it is kept for lookups that mark; a plain name is known only
  // through the scan, a loaded cache or SetName.
  if (!mark_used || dir_len == 0) return false;
  if (dir_len > kMaxPathComponent || key.size() - dir_len > kMaxPathComponent) return false;
  for (const std::string& dir : scanned_) {
    for (const std::string& ext : extensions_) {
      // The extensions are tried in order within one directory before the next directory is tried.
      // A hit is stored under the key, so the next lookup of that name needs no probing.
      auto found = plat::resolve_path_nocase(dir + name + ext);
      if (!found || plat::is_directory(*found)) continue;
      names_[key] = *found;
      used_.insert(key);
      if (path) *path = *found;
      return true;
    }
  }
  return false;
}

void ssNameCache::PruneUnused() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = names_.begin(); it != names_.end();) {
    if (used_.count(it->first))
      ++it;
    else
      it = names_.erase(it);
  }
  used_.clear();
}

std::vector<std::pair<std::string, std::string>> ssNameCache::Names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {names_.begin(), names_.end()};
}

// The key is stored as given, while Resolve looks for the lower-cased name: a key with capital
// ASCII letters would not be found. Unlike a scan, this replaces a path already held.
void ssNameCache::SetName(const std::string& key, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  names_[key] = path;
}

// Marks and scanned directories stay, so names with a directory part can still be found by
// probing.
void ssNameCache::ClearNames() {
  std::lock_guard<std::mutex> lock(mutex_);
  names_.clear();
}

size_t ssNameCache::NameCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return names_.size();
}

bool ssNameCache::IsUsed(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return used_.count(key) != 0;
}

std::vector<std::string> ssNameCache::ScannedDirectories() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scanned_;
}

bool archive_list_exists(const std::string& list) {
  ssNameCache* index = ssNameCache::GetInstance();
  for (const std::string& name : split_archive_list(list))
    if (index->Resolve(name, nullptr, true)) return true;
  return false;
}

// The ROM-file index: maps each archive's lower-case base name to the path of
// the archive file found below the data directories, so that titles can name
// their archives by base name while the files sit anywhere below those
// directories.
//
// Keys are lower-cased; paths keep the letter case of the files on disk, so
// that they open on a case-sensitive file system. The index has a lock of its
// own: a title reload may rebuild it while a driver resolves names.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class ssNameCache {
 public:
  // The process-wide index, created empty on first call.
  static ssNameCache* GetInstance();
  static void DestroyInstance();

  // Empties names, used keys and scanned directories.
  void Clear();

  // ScanDirectory for each directory in list order.
  void ScanDirectories(const std::vector<std::string>& dirs, bool recursive);
  // Indexes the archives (".zip", ".7z", ".nez") of dir; with recursive set,
  // also those of its subdirectories, each directory once (a symbolic link
  // back up the tree is not followed a second time). The first archive found
  // under a key wins.
  void ScanDirectory(const std::string& dir, bool recursive);

  // Looks name up, case-blind. A name with a directory part that the scan did
  // not index is probed below each scanned directory, but only when
  // mark_used is set. path (when given) receives the archive's path.
  bool Resolve(const std::string& name, std::string* path, bool mark_used);

  // Drops every name that was not marked used, then forgets the marks.
  void PruneUnused();

  // The file-name cache (name_cache_file.cpp). Load sets an entry for each
  // cached name and leaves the scanned directories alone; a file that does
  // not open or is not a file-name cache empties the names and answers
  // false. Store writes every name ("wb3" or "wbT"); false when nothing
  // usable was written.
  bool Load(const std::string& path, const std::function<bool()>& quit = {});
  bool Store(const std::string& path, bool compress) const;

  // Access for the file-name cache and for tests.
  std::vector<std::pair<std::string, std::string>> Names() const;  // key, path
  void SetName(const std::string& key, const std::string& path);   // insert or replace
  void ClearNames();
  size_t NameCount() const;
  bool IsUsed(const std::string& key) const;
  std::vector<std::string> ScannedDirectories() const;
  const std::vector<std::string>& Extensions() const { return extensions_; }

 private:
  struct DirId {
    unsigned long long dev, ino;
    bool operator==(const DirId&) const = default;
  };
  struct DirIdHash {
    size_t operator()(const DirId& d) const { return std::hash<unsigned long long>()(d.dev * 31 + d.ino); }
  };
  using Visited = std::unordered_set<DirId, DirIdHash>;

  void ScanLocked(const std::string& dir, bool recursive, Visited* visited);
  void IndexFile(const std::string& dir, const std::string& name);

  mutable std::mutex mutex_;
  const std::vector<std::string> extensions_{".zip", ".7z", ".nez"};
  std::unordered_map<std::string, std::string> names_;
  std::unordered_set<std::string> used_;
  std::vector<std::string> scanned_;
};

// Splits an archive list at its commas as the readers walk it: every name
// between two commas counts, empty ones too, so "a,b" gives {"a", "b"},
// "" gives {""} and "a," gives {"a", ""}.
std::vector<std::string> split_archive_list(std::string_view list);

// ASCII lower-casing; bytes of multibyte characters are left as they are.
std::string ascii_lower(std::string_view text);

// True when some name of the comma-separated list resolves; the first such
// name is marked used and the names after it are neither looked up nor marked.
bool archive_list_exists(const std::string& list);

// Load on the process-wide index; a quit asked for on the way fails it.
bool namecache_load(const std::string& path, const std::function<bool()>& quit = {});
// Drops the names of the process-wide index not marked used since the
// rebuild, then stores it.
bool namecache_store(const std::string& path, bool compress);

// The emulated DOS's host-side records: the element arrays, command lines,
// paths and drives, and the in-memory file system. None of them touches the
// emulated machine; the DOS layer copies between them and its memory.
//
// Paths are 63 bytes at most: directory components upper-cased, separated
// by '\', no drive and no leading '\' (the empty text is the root). Every
// file lives in host memory, put there by the driver from the title's
// items; no DOS path ever reaches the host's own file system.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

// ---- Arrays ----------------------------------------------------------------------
// Elements that never move once appended (handles and the process stack keep
// pointers to them).
template <typename T>
class CPCHClassArray {
 public:
  T* Append() { return &items_.emplace_back(); }
  void RemoveLast() {
    if (!items_.empty()) items_.pop_back();
  }
  T* GetAt(uint32_t i) { return i < items_.size() ? &items_[i] : nullptr; }
  const T* GetAt(uint32_t i) const { return i < items_.size() ? &items_[i] : nullptr; }
  template <typename Predicate>
  T* FindIf(Predicate predicate) {
    for (T& item : items_)
      if (predicate(item)) return &item;
    return nullptr;
  }
  uint32_t Count() const { return static_cast<uint32_t>(items_.size()); }
  T* Last() { return items_.empty() ? nullptr : &items_.back(); }

 private:
  std::deque<T> items_;
};

// ---- Command lines ("device" and "shell" items) ---------------------------------------
struct CPCHDosCommand {
  // The command word, its 0, then the argument tail (which starts with its
  // separator). A 127-byte line with a separator needs the extra byte.
  static constexpr int kTextSize = 129;
  static constexpr int kLineMax = 127;
  char text[kTextSize] = {};
  uint8_t tail = 0;  // offset of the tail in text

  const char* Word() const { return text; }
  const char* Tail() const { return text + tail; }
};

class CPCHDosCmdList {
 public:
  void Add(const char* line);
  // The next line, or null; the cursor never goes back.
  const CPCHDosCommand* Next();
  uint32_t Count() const { return commands_.Count(); }
  // Line i whatever the cursor, or null.
  const CPCHDosCommand* At(uint32_t i) const { return commands_.GetAt(i); }

 private:
  CPCHClassArray<CPCHDosCommand> commands_;
  uint32_t cursor_ = 0;
};

// ---- Paths ----------------------------------------------------------------------------
class CPCHDosPath {
 public:
  static constexpr int kTextMax = 63;

  void Clear() {
    drive = 0;
    text[0] = 0;
  }
  // drive = drive; an "X:" prefix in the text overrides it; then Combine.
  void Assign(uint8_t drive, const char* text);
  // Applies a relative or absolute path ('\' or '/' separators, "." and "..").
  void Combine(const char* text);
  // Appends one component (upper-cased, within 63 bytes); returns where it stopped.
  const char* AppendComponent(const char* text);
  void CutToDir();
  // The last component's extension (from its last '.') replaced by ext.
  void ReplaceExtension(const char* ext);
  // "X:\" and the text, cut to fit size bytes with the 0.
  void FormatFull(char* dst, uint32_t size) const;
  int Compare(const CPCHDosPath& other) const;
  bool LastHasDot() const;

  // The part after the last '\'.
  static const char* FileNamePart(const char* text);
  // The last component as an 11-byte blank-padded 8.3 name.
  static void ToName83(const char* path, uint8_t name[11]);
  // 1-26 for an "X:" prefix, else 0.
  static int DrivePrefix(const char* text);

  char text[kTextMax + 1] = {};
  uint8_t drive = 0;  // 1 = A:, 0 = none
};

// The current drive and the current directory of drives A: to E:.
class CPCHDosDrives {
 public:
  static constexpr int kDrives = 5;

  void Init();
  // Error 15 when the current drive is not A:-E:.
  int ResolvePath(CPCHDosPath& path, const char* text) const;
  int ChangeDir(const char* text);
  // drive 0: the current one.
  int GetCurrentDir(CPCHDosPath& path, int drive) const;
  int Current() const { return current_; }

 private:
  int current_ = 1;
  char dirs_[kDrives][CPCHDosPath::kTextMax + 1] = {};
};

// ---- Files ----------------------------------------------------------------------------
class CPCHDosFile {
 public:
  // Largest file the driver may put in (title data is bounded by it).
  static constexpr uint32_t kMaxLength = 16u << 20;

  void Clear();
  void Release();
  // Room for n bytes at offset, the file grown with zeros as needed, and the
  // write lock held; null when locked or too large.
  uint8_t* BeginWrite(uint32_t offset, uint32_t n);
  void EndWrite() { write_lock = 0; }
  // n cut to what is there; null (n = 0) while locked or at the end.
  const uint8_t* ReadAt(uint32_t position, uint32_t& n) const;
  // "BASE.EXT" and a 0, at most 13 bytes.
  void FormatName(char* dst) const;
  const uint8_t* Data() const { return data_.data(); }

  uint32_t dir_id = 0;
  uint8_t name[11] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  uint32_t length = 0;
  uint32_t preset = 0;  // the item's offset: the handle it is opened as, or its song code
  uint8_t write_lock = 0;

 private:
  std::vector<uint8_t> data_;
};

struct CPCHDosDir {
  CPCHDosPath path;
  int32_t id = 0;
};

class CPCHDosFileSystem {
 public:
  bool FindDir(int32_t& id, const CPCHDosPath& path, bool create);
  // A new entry; an older file of the same name stays the one found.
  CPCHDosFile* CreateFile(const CPCHDosPath& path);
  // Error 3 without the directory, 2 without the file.
  int FindFile(const CPCHDosPath& path, CPCHDosFile*& file);
  CPCHDosFile* FindInDir(int32_t id, const uint8_t pattern[11]);
  CPCHDosFile* FindByPreset(uint32_t n);

 private:
  int32_t next_id_ = 0;
  CPCHClassArray<CPCHDosDir> dirs_;
  CPCHClassArray<CPCHDosFile> files_;
};

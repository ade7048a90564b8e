// The archive set a driver owns while it loads: every zip archive named by a
// title's comma-separated archive list, read member by member.
//
// A member is asked by name and CRC-32: the first open archive that holds a
// member of that name (case-blind) whose directory CRC-32 matches gives it;
// when no name matches, a member with the same CRC-32 is taken. A CRC-32 of 0
// takes the member by name alone. Names compare in UTF-8 on both sides: a
// member name flagged as UTF-8 (or written on a Unix host) as it is, another
// one and a wanted name in code page 932 converted first.
//
// Results for ReadFile / GetFileSize: a count or size, -1 when no open
// archive holds the member, another negative value (a minizip UNZ_ code) when
// the member is there but its data do not read back: a decompression error,
// data shorter than the directory says, or a CRC-32 of the data that differs
// from the directory's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ssUnZip {
 public:
  ssUnZip();
  virtual ~ssUnZip();
  ssUnZip(const ssUnZip&) = delete;
  ssUnZip& operator=(const ssUnZip&) = delete;

  // Opens the archives of the list and adds them to the set (archives of an
  // earlier Open stay open). Each name is looked up in the ROM-file index;
  // when the index does not know it, "<search dir><name>.zip" is tried in
  // each search directory and the first that opens is taken. True when this
  // call opened at least one archive.
  virtual bool Open(const std::string& archive_list);
  // Closes every archive; always true.
  virtual bool Close();
  // Uncompressed size of the first matching member, -1 when none matches.
  virtual int32_t GetFileSize(const std::string& name, uint32_t crc32);
  // Reads the first matching member into buffer, which holds capacity bytes.
  // length <= 0 asks for the whole member. At most capacity bytes are
  // written. Returns the bytes read (see the top of this file for failures).
  virtual int32_t ReadFile(const std::string& name, void* buffer, size_t capacity, int32_t length,
                           uint32_t crc32);
  // The process-wide search directories.
  virtual const std::vector<std::string>& GetSearchDirs() const;

  // Sets the process-wide search directories (each ends in "/"); called once
  // by the sound task before any driver exists.
  static void SetSearchDirs(std::vector<std::string> dirs);
  static const std::vector<std::string>& GetSearchDirectoryList();

  // A watcher of what drivers ask archives for (null: none): called with the
  // set asked and the member name of every GetFileSize and ReadFile of any
  // set, the 7z set's included. The record checks use it to learn which file
  // items a driver reads, the renderer which kind of set it reads them from.
  using MemberProbe = void (*)(const ssUnZip& set, const std::string& name);
  static void SetMemberProbe(MemberProbe probe);
  // Opens one zip file by path and adds it to the set.
  bool OpenArchiveFile(const std::string& path);
  // Adds a zip image held in memory (the set keeps its own copy).
  bool OpenArchiveMemory(const void* data, size_t size);
  int Count() const { return static_cast<int>(archives_.size()); }

  // The members of every open archive, in set and directory order (for
  // players that pick a member by looking at the names).
  struct Member {
    std::string name;  // as stored
    uint64_t size;     // uncompressed
    uint32_t crc32;
  };
  std::vector<Member> ListMembers() const;

  // The set's name rule, for sets that read other kinds of archive too: a
  // stored name (UTF-8 when `stored_utf8`, else in code page 932) matches
  // the wanted name as UTF-8, letters compared case-blind. WantedName gives
  // the wanted name as UTF-8, false for a name too long ever to be found.
  static bool MemberNameMatches(std::string_view stored, bool stored_utf8, const std::string& wanted_utf8);
  static bool WantedName(const std::string& name, std::string* utf8);

 protected:
  // 0: the member is current in archive and *size holds its uncompressed
  // size; 1: archive does not hold it; -1: the archive's directory cannot be
  // read.
  static int FindEntry(void* archive, const std::string& name, uint32_t crc32, uint64_t* size);
  // A directory entry as FindEntry's walk meets it.
  struct DirectoryEntry {
    std::string name;  // as stored
    bool utf8;         // the name is UTF-8 (else code page 932)
    uint64_t size;     // uncompressed
  };
  // Every entry FindEntry would walk over, in directory order, into
  // *entries; then 1 when the walk reached the directory's end, -1 when the
  // directory stopped reading (FindEntry with CRC 0 answers a name from
  // these: its first entry of that name, else this code).
  static int ListDirectory(void* archive, std::vector<DirectoryEntry>* entries);
  // Tells the member probe, when one is set.
  void ProbeMember(const std::string& name) const;
  // One archive's member read as ReadFile reads it: false when the archive
  // does not hold it (or cannot give it), so that the next one is asked;
  // true with ReadFile's result in *result otherwise.
  static bool ReadEntry(void* archive, const std::string& name, uint32_t crc32, void* buffer, size_t capacity,
                        int32_t length, int32_t* result);

  std::vector<void*> archives_;  // minizip unzFile handles, in opening order
};

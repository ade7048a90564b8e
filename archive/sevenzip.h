// The archive set of the SPC player: 7z and zip archives named by a title's
// archive list, read member by member into memory.
//
// Unlike the zip set it derives from, this set opens every archive a name
// reaches ("<dir><name>.7z" and "<dir><name>.zip" in every search directory)
// and ignores the CRC-32 it is given. Members are found by the zip set's own
// name rule (UTF-8 on both sides, letters case-blind), in every kind of
// archive: a zip is read by the zip set's reader, a 7z through libarchive,
// decompressed straight into the caller's buffer; nothing is written to disk.
// A 7z archive's member list is read once, when the set opens it: a lookup
// that the list answers (every size, and every read of a name the archive
// does not hold) opens the archive no more. A zip's directory is listed at
// its first lookup, and only reads of a member it holds walk it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/unzip.h"

class ssSevenZip : public ssUnZip {
 public:
  ssSevenZip();
  ~ssSevenZip() override;

  // Opens the archives of the list and appends them to the set. A name the
  // ROM-file index knows opens that one path and nothing else; otherwise every
  // search directory is tried with ".7z" and then ".zip", and every one that
  // opens is appended. True when this call opened at least one archive.
  bool Open(const std::string& archive_list) override;
  // Forgets every archive; always true.
  bool Close() override;
  // Uncompressed size of the first member of that name whose size the
  // archive records, -1 when there is none.
  int32_t GetFileSize(const std::string& name, uint32_t crc32) override;
  // Reads the first member of that name that decompresses into buffer
  // (capacity bytes): `length` bytes, or the whole member when length < 1,
  // never more than capacity. 0 when a member was read, -1 when none was
  // (a zip member whose data do not read back gives the zip set's code).
  int32_t ReadFile(const std::string& name, void* buffer, size_t capacity, int32_t length,
                   uint32_t crc32) override;

  // Paths of the open archives, in opening order.
  const std::vector<std::string>& GetArchivePaths() const { return paths_; }

 private:
  // A 7z member as the walk over the archive's headers met it.
  struct Member {
    std::string name;
    bool name_utf8 = false;  // the name as UTF-8 (else as stored)
    bool named = false;      // false: the archive gives no name
    int64_t size = -1;       // the recorded size, -1 when none fits
  };
  // A zip's directory as ListDirectory gave it, once asked.
  struct ZipListing {
    bool listed = false;
    int end = 1;  // ListDirectory's code
    std::vector<DirectoryEntry> entries;
  };
  bool OpenArchivePath(const std::string& path);
  // Whether a member of the 7z at `index` is named `wanted_utf8`.
  bool Holds(size_t index, const std::string& wanted_utf8) const;
  // FindEntry's answer (CRC 0) for the zip at `index` and the name wanted
  // as UTF-8, from its listing.
  int FindInZip(size_t index, const std::string& wanted_utf8, uint64_t* size);

  std::vector<std::string> paths_;
  // For each path, the index of its zip in archives_, or -1 for a 7z.
  std::vector<int> zips_;
  // For each path, a 7z's members up to where its headers stop reading
  // (empty for a zip).
  std::vector<std::vector<Member>> members_;
  // For each path, a zip's listing (never listed for a 7z).
  std::vector<ZipListing> zip_listings_;
};

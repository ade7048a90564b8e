// What of a title's items the renderer checks before it writes audio. A board
// that reads leniently opens without its files and plays silence, so every
// item that names an archive member is looked for the way the driver itself
// looks for it: in the kind of archive set the driver read its members
// through (zip; zip and ".nez" for the NSF player; 7z and zip for the SPC
// player), by its size in the archive's directory, and read back into a
// bounded buffer as a board reads a member into its region (its first
// kCheckedBytes; the CRC-32 is checked when that is the whole member), never
// inflated whole. Items that carry their text themselves
// ("binary", "string", "strlist", "conin", "device", "shell") pass through.
#pragma once

#include <cstddef>
#include <string>

class RenderEntry;
class ssDriverConfig;
class ssUnZip;

// Empty when the entry gives an item for at least one of the regions its
// driver's record lists (or the record lists none); otherwise the error
// that names them. A board given none of them would open and play silence.
std::string MissingRegion(const ssDriverConfig& entry);

// Empty when every option of the entry is one its driver's record lists,
// "total_mix", or one the driver asked for while it opened and started;
// otherwise the error that names those it ignored and those it reads.
std::string UnknownOptions(const RenderEntry& entry);

// True for the regions whose item is a text, not an archive member.
bool IsTextItem(const std::string& region);

// The kinds of archive set the drivers read.
enum class ArchiveKind { kZip, kZipOrNez, kSevenZipOrZip };

// While it lives, notes the kind of set through which anything asks an
// archive for a member (ssUnZip's member probe). One at a time.
class ArchiveKindWatch {
 public:
  ArchiveKindWatch();
  ~ArchiveKindWatch();
  ArchiveKindWatch(const ArchiveKindWatch&) = delete;
  ArchiveKindWatch& operator=(const ArchiveKindWatch&) = delete;

  // The kind of the first set asked for anything; zip when none was.
  ArchiveKind Kind() const;

 private:
  static void Note(const ssUnZip& set, const std::string& name);
};

// At most this much of a member is read back by the check.
inline constexpr size_t kCheckedBytes = 1 << 20;

// Empty when every member item of the entry is in its archives and reads
// back; otherwise the reason, as the drivers word it ("Archive open error: ",
// "Archive not found: ", "File read error: ").
std::string MissingItem(const ssDriverConfig& entry, ArchiveKind kind);

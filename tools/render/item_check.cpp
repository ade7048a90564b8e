/*
 * Looks for reasons a title would play silent or ignore its settings, and returns each as a text,
 * empty when there is none. MissingRegion needs only the entry and the driver registry, so it can
 * run before a driver is opened. MissingItem takes the archive kind that an ArchiveKindWatch noted
 * during the open, and UnknownOptions relies on the names the driver asked for by then. The noted
 * kind sits in one file-wide atomic that the watch resets and the member probe fills.
 */
#include "tools/render/item_check.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "archive/sevenzip.h"
#include "archive/unzip.h"
#include "archive/unzip_nez.h"
#include "drivers/base/driver_registry.h"
#include "titles/driver_config.h"
#include "tools/render/render_options.h"

namespace {

// Kind of the first set the watch saw; -1 none yet.
std::atomic<int> g_seen_kind{-1};

// Whatever is neither derived type counts as plain zip. MakeSet is the inverse, so a new kind
// belongs in both.
ArchiveKind KindOf(const ssUnZip& set) {
  if (dynamic_cast<const ssSevenZip*>(&set)) return ArchiveKind::kSevenZipOrZip;
  if (dynamic_cast<const ssUnzipNEZ*>(&set)) return ArchiveKind::kZipOrNez;
  return ArchiveKind::kZip;
}

std::unique_ptr<ssUnZip> MakeSet(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kSevenZipOrZip:
      return std::make_unique<ssSevenZip>();
    case ArchiveKind::kZipOrNez:
      return std::make_unique<ssUnzipNEZ>();
    case ArchiveKind::kZip:
      break;
  }
  return std::make_unique<ssUnZip>();
}

}  // namespace

bool IsTextItem(const std::string& region) {
  static const char* const kTextRegions[] = {"binary", "string", "strlist", "conin", "device", "shell"};
  for (const char* text : kTextRegions)
    if (region == text) return true;
  return false;
}

ArchiveKindWatch::ArchiveKindWatch() {
  // Cleared before the probe goes in, so that a kind left by an earlier watch cannot count and a
  // new note cannot be wiped.
  g_seen_kind = -1;
  ssUnZip::SetMemberProbe(&ArchiveKindWatch::Note);
}

ArchiveKindWatch::~ArchiveKindWatch() { ssUnZip::SetMemberProbe(nullptr); }

void ArchiveKindWatch::Note(const ssUnZip& set, const std::string&) {
  // The exchange succeeds only while the value is still -1, so the first set wins even if several
  // threads ask at once.
  int none = -1;
  g_seen_kind.compare_exchange_strong(none, static_cast<int>(KindOf(set)));
}

ArchiveKind ArchiveKindWatch::Kind() const {
  const int kind = g_seen_kind.load();
  return kind < 0 ? ArchiveKind::kZip : static_cast<ArchiveKind>(kind);
}

std::string MissingItem(const ssDriverConfig& entry, ArchiveKind kind) {
  std::vector<const ssRomEntry*> members;
  for (const ssRomEntry& item : entry.roms)
    if (!IsTextItem(item.type)) members.push_back(&item);
  // A title made of text items alone passes here, before Open, and so needs no archive.
  if (members.empty()) return {};

  const std::unique_ptr<ssUnZip> set = MakeSet(kind);
  if (!set->Open(entry.archive)) return "Archive open error: " + entry.archive;
  std::vector<uint8_t> buffer;
  for (const ssRomEntry* item : members) {
    // The directory's size says whether the member is there, without
    // inflating it; the data are read back only as far as a region holds.
    const int32_t size = set->GetFileSize(item->file, item->crc32);
    if (size < 0) return "Archive not found: " + item->file;
    // A 3 MiB member is read back to 1048576 bytes, a 100-byte one whole. An empty member is
    // present with nothing to read, so it passes.
    const size_t length = static_cast<size_t>(size) < kCheckedBytes ? static_cast<size_t>(size) : kCheckedBytes;
    if (length == 0) continue;
    buffer.resize(length);
    if (set->ReadFile(item->file, buffer.data(), length, static_cast<int32_t>(length), item->crc32) < 0)
      return "File read error: " + item->file;
  }
  return {};
}

std::string MissingRegion(const ssDriverConfig& entry) {
  const ssDriverTypeRecord* record =
      ssDriverRegistry::GetInstance().FindRecord(entry.driver, entry.driverType);
  if (!record || !record->files[0].name) return {};
  std::string regions;
  // A slot without a name ends the list. One item in any listed region clears the title and drops
  // the text gathered so far.
  for (const ssDriverRegionSlot& slot : record->files) {
    if (!slot.name) break;
    for (const ssRomEntry& item : entry.roms)
      if (item.type == slot.name) return {};
    if (!regions.empty()) regions += ", ";
    regions += slot.name;
    if (slot.description && *slot.description) regions += std::string(" (") + slot.description + ")";
  }
  return "the title gives no item for " + entry.driver + "/" + entry.driverType + ", which reads " + regions +
         ": give at least one as --rom REGION:OFFSET:FILE";
}

std::string UnknownOptions(const RenderEntry& entry) {
  // Call this after the driver has opened and started, since names it reads without listing them
  // are known only from then on.
  std::set<std::string> read = entry.AskedOptions();
  read.insert("total_mix");
  if (const ssDriverTypeRecord* record =
          ssDriverRegistry::GetInstance().FindRecord(entry.driver, entry.driverType)) {
    for (const ssDriverOptionSlot& slot : record->options) {
      if (!slot.name) break;
      read.insert(slot.name);
    }
  }
  std::vector<std::string> unknown;
  for (const auto& option : entry.GetOptions())
    if (!read.count(option.first)) unknown.push_back(option.first);
  if (unknown.empty()) return {};
  std::sort(unknown.begin(), unknown.end());
  std::string text = unknown.size() == 1 ? "unknown option " : "unknown options ";
  for (size_t i = 0; i < unknown.size(); ++i) text += (i ? ", " : "") + unknown[i];
  text += " for " + entry.driver + "/" + entry.driverType + ", which reads ";
  bool first = true;
  for (const std::string& name : read) {
    text += (first ? "" : ", ") + name;
    first = false;
  }
  return text;
}

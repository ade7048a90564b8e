#include "drivers/snes/spc_driver.h"

#include <cstring>
#include <iterator>
#include <string>

#include "archive/raw_file.h"
#include "archive/sevenzip.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/snesapu.h"
#include "sound/chips/snesapu_library.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snes";
constexpr const char* kSubtypes[] = {"spc"};
constexpr const char* kDataRegion = "data";

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "spc",
        {"SNES (SPC format)"},
        {{kDataRegion, "SPC data", {"offset means data number"}}},
        {{"apu_mix", SPCDriver::kApuMix, "APU mixing level"}},
    },
    {},
};

constexpr int kTimerId = 0;
constexpr int32_t kPlayCode = 1;

// ID666 text tag: zero-terminated fields of 32 bytes. Byte 0xD2 tells the
// two layouts apart: in the text layout it is a digit of the dump date and
// the artist starts one byte later than in the binary layout.
constexpr size_t kTagText = 32;
constexpr size_t kSongTitle = 0x2E;
constexpr size_t kGameTitle = 0x4E;
constexpr size_t kArtistBinary = 0xB0;
constexpr size_t kArtistText = 0xB1;
constexpr size_t kLayoutByte = 0xD2;
constexpr uint8_t kTextLayoutFrom = 0x30;  // '0'

std::string tag_text(const uint8_t* snapshot, size_t offset) {
  const char* text = reinterpret_cast<const char*>(snapshot + offset);
  return std::string(text, strnlen(text, kTagText));
}

size_t last_separator(const std::string& name) { return name.find_last_of("/\\"); }

// The name without its extension; a dot in a folder name is no extension.
std::string without_extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t sep = last_separator(name);
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return name;
  return name.substr(0, dot);
}

// The SPC file layout: a 256-byte header beginning with the signature, the
// 64 KB of RAM, the 128 S-DSP registers, 64 unused bytes and the 64 bytes
// of extra RAM; an extended tag may follow.
constexpr char kSignature[] = "SNES-SPC700 Sound File Data";
constexpr size_t kMinSnapshotSize = 0x10200;

// A snapshot the library can run: the signature and the whole layout. An
// empty, cut or foreign member would otherwise play as silence.
bool is_snapshot(const uint8_t* data, int32_t size) {
  return size >= static_cast<int32_t>(kMinSnapshotSize) &&
         std::memcmp(data, kSignature, sizeof(kSignature) - 1) == 0;
}

constexpr const char* kScriptEndings[] = {".700", ".7SE", ".700.TXT", ".7SE.TXT"};
constexpr const char* kSharedScript = "65816";

}  // namespace

SS_BOARD_FACTORY(SPCDriver, kTag, kSubtypes, kRecords);

SPCDriver::SPCDriver() : snapshot_(new uint8_t[kSnapshotSize]()) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  apu_ = ssSNESAPU::Instance(task.GetChipSettings());
  apu_->Init(task.GetSettings().effective_sampling_rate(), task.GetChipSettings(), &apu_lock_);
  timer_ = new ssTimer(kTimerId);
  timer_->period = kTimerPeriod;
  timer_->due = kTimerPeriod;
}

SPCDriver::~SPCDriver() {
  archive_.reset();
  delete timer_;
  delete apu_;
  instance_ = nullptr;
}

bool SPCDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SNES", driver_cpu::k5A22, driver_cpu::kNone, "SPC700");
  const int mix = ssBoardOptionOr(config, "apu_mix", kApuMix);
  apu_->SetVolume(0, 0, mix);
  task.AddChip(apu_);

  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry) {
    SetError(kErrorArchiveOpen, std::string());
    return false;
  }
  // Without the library no snapshot would be heard: the title does not open,
  // and the error names the library and the ini key that chooses another.
  if (!apu_->HasApuLibrary()) {
    SetError(kErrorDllLoad, apu_->ApuLibraryName() + " (the SNES sound library; " + snesapu::kApuLibraryKey +
                                " in the ini file names it)");
    return false;
  }
  if (entry->IsFile()) return OpenFile(entry);

  items_.clear();
  for (const ssRomEntry& item : entry->roms)
    if (item.type == kDataRegion) items_.push_back(item);
  archive_ = std::make_unique<ssSevenZip>();
  if (!archive_->Open(entry->archive)) {
    SetError(kErrorArchiveOpen, entry->archive);
    return false;
  }
  return CheckItems();
}

// The snapshots are read as their codes are played; a member the archives
// do not hold is named now, and a title none of whose snapshots is there
// does not open.
bool SPCDriver::CheckItems() {
  if (items_.empty()) return true;
  bool any = false;
  for (const ssRomEntry& item : items_) {
    // A 7z archive may record no size: a read tells then.
    const bool held =
        archive_->GetFileSize(item.file, 0) >= 0 ||
        archive_->ReadFile(item.file, snapshot_.get(), kSnapshotSize, static_cast<int32_t>(kSnapshotSize), 0) >= 0;
    any = any || held;
    if (!held) AddWarning(kErrorArchiveNotFound, item.file);
  }
  if (!any) SetError(kErrorArchiveNotFound, items_.front().file);
  return any;
}

bool SPCDriver::OpenFile(ssDriverConfig* entry) {
  const std::string& path = entry->archive;
  {
    ssRawFile file;
    if (!file.Open(path)) {
      SetError(kErrorFileOpen, path);
      return false;
    }
    const int32_t got = file.Read(snapshot_.get(), kSnapshotSize, static_cast<int32_t>(kSnapshotSize), 0);
    if (got < 0) {
      SetError(kErrorFileRead, path);
      return false;
    }
    if (!is_snapshot(snapshot_.get(), got)) {
      SetError(kErrorInvalidFormat, path);
      return false;
    }
  }
  Script script;
  script_.clear();
  if (spc_find_script(path, nullptr, &script)) script_ = ReadScript(script, nullptr);
  {
    std::lock_guard<plat::CriticalSection> guard(apu_lock_);
    apu_->LoadSpc(snapshot_.get(), ScriptText());
  }
  entry->name = TitleFromTag(snapshot_.get(), path);
  entry->AddTitle(kPlayCode, "PLAY");
  return true;
}

bool SPCDriver::Play(int code) {
  std::lock_guard<plat::CriticalSection> guard(apu_lock_);
  apu_->Stop();
  SetError(kErrorNone, "");
  // Every way a code can fail to start a song is a failure with its text
  // (the chip stays stopped): silence reported as playing helps nobody.
  if (archive_) {
    const ssRomEntry* item = nullptr;
    for (const ssRomEntry& candidate : items_)
      if (candidate.offset == code) {
        item = &candidate;
        break;
      }
    if (!item) {
      SetError(kErrorText, "No SPC data for code " + std::to_string(code));
      return false;
    }
    // A shorter snapshot must not inherit the end of the previous one.
    std::memset(snapshot_.get(), 0, kSnapshotSize);
    if (archive_->ReadFile(item->file, snapshot_.get(), kSnapshotSize, static_cast<int32_t>(kSnapshotSize), 0) <
        0) {
      SetError(kErrorArchiveNotFound, item->file);
      return false;
    }
    // The set reports a read, not its length: the size comes from the
    // archive's directory (none recorded: the signature alone decides).
    const int32_t size = archive_->GetFileSize(item->file, 0);
    if (!is_snapshot(snapshot_.get(), size < 0 ? static_cast<int32_t>(kMinSnapshotSize) : size)) {
      SetError(kErrorInvalidFormat, item->file);
      return false;
    }
    Script script;
    script_.clear();
    if (spc_find_script(item->file, archive_.get(), &script)) script_ = ReadScript(script, archive_.get());
  }
  apu_->LoadSpc(snapshot_.get(), ScriptText());
  // A song from an archive keeps its script only for the load; a file keeps
  // its snapshot and script, so every Play starts it again.
  if (archive_) script_.clear();
  return true;
}

bool SPCDriver::Stop() {
  apu_->Stop();
  return true;
}

std::vector<char> SPCDriver::ReadScript(const Script& script, ssSevenZip* archive) {
  if (script.size < 1 || script.size > kMaxScriptSize) return {};
  std::vector<char> text(static_cast<size_t>(script.size) + 1, '\0');
  int32_t got = -1;
  if (archive) {
    if (archive->ReadFile(script.name, text.data(), static_cast<size_t>(script.size), script.size, 0) == 0)
      got = script.size;
  } else {
    ssRawFile file;
    if (file.Open(script.name)) got = file.Read(text.data(), static_cast<size_t>(script.size), script.size, 0);
  }
  if (got < 0) return {};
  return text;
}

bool SPCDriver::spc_find_script(const std::string& name, ssSevenZip* archive, Script* found) {
  const std::string base = without_extension(name);
  const size_t sep = last_separator(base);
  const std::string dir = sep == std::string::npos ? std::string() : base.substr(0, sep + 1);
  std::vector<std::string> candidates;
  for (const char* ending : kScriptEndings) candidates.push_back(base + ending);
  for (const char* ending : kScriptEndings) candidates.push_back(dir + kSharedScript + ending);
  for (const std::string& candidate : candidates) {
    int32_t size = -1;
    if (archive) {
      size = archive->GetFileSize(candidate, 0);
      if (size < 1) continue;
    } else {
      ssRawFile file;
      if (!file.Open(candidate)) continue;
      size = file.GetSize();
    }
    if (found) *found = {candidate, size};
    return true;
  }
  return false;
}

std::string SPCDriver::TitleFromTag(const uint8_t* snapshot, const std::string& path) {
  const std::string game = tag_text(snapshot, kGameTitle);
  const std::string song = tag_text(snapshot, kSongTitle);
  const std::string artist =
      tag_text(snapshot, snapshot[kLayoutByte] >= kTextLayoutFrom ? kArtistText : kArtistBinary);
  if (game.empty() && song.empty() && artist.empty()) {
    const size_t sep = last_separator(path);
    return "[SPC] " + without_extension(sep == std::string::npos ? path : path.substr(sep + 1));
  }
  auto or_unknown = [](const std::string& text) { return text.empty() ? std::string("UNKNOWN") : text; };
  return or_unknown(game) + " / " + or_unknown(song) + " / " + or_unknown(artist);
}

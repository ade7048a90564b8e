/*
 * Loads an NSF, GBS or GBR image into one fixed buffer, checks its signature and starts the
 * matching sound chip on it. Create turns the config's tag and subtype into a variant, and that
 * variant later picks the loader, the chip and the title layout. Open runs in a fixed order:
 * LoadImage fills image_, image_size_ and source_, OpenNes or OpenGb builds the chip from them,
 * and NameFile then reads texts from the same buffer. At most one of nes_ and dmg_ is set, and
 * Play and Stop go to whichever exists.
 */
#include "drivers/nintendo/nsf_driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "archive/raw_file.h"
#include "archive/unzip_nez.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "players/nesgb/nsf_engine.h"
#include "sound/chips/dmg.h"
#include "sound/chips/nes_apu.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kNes = "nes";
constexpr const char* kGb = "gb";
constexpr const char* kCodeRegion = "code";

#define NSF_OPTIONS                                                                                   \
  {"apu_mix", NSFDriver::kDefaultMix, "RP2A03 mixing level"},                                         \
      {"vrc6_mix", NSFDriver::kDefaultMix, "VRC6 mixing level"},                                      \
      {"vrc7_mix", NSFDriver::kDefaultMix, "VRC7 mixing level"},                                      \
      {"fds_mix", NSFDriver::kDefaultMix, "RP2C33 mixing level"},                                     \
      {"mmc5_mix", NSFDriver::kDefaultMix, "MMC5 mixing level"},                                      \
      {"n163_mix", NSFDriver::kDefaultMix, "N163 mixing level"},                                      \
      {"sunsoft5b_mix", NSFDriver::kDefaultMix, "SUNSOFT 5B mixing level"},                           \
      {"n163realmode", 1, "N163 Render mode (0-3)"}, {"fdsrealmode", 3, "FDS Render mode (0-3)"},     \
      {"nesrealdac", 1, "NES DAC Simulate (0-1)"}, {"aputype", 0, "0:Normal 1: Clone system 2:Early model"}

const ssDriverTypeRecord kRecords[] = {
    {kNes, "nsf", {"NES (NSF format)"}, {{kCodeRegion, "NSF data"}}, {NSF_OPTIONS}},
    {kNes, "nez", {"NEZ (NSF format)"}, {{kCodeRegion, "NSF data"}}, {NSF_OPTIONS}},
    {kGb, "gbs", {"Game Boy (GBS format)"}, {{kCodeRegion, "GBS data"}}, {{"dmg_mix", NSFDriver::kDefaultMix, "DMG mixing level"}}},
    {},
};

#undef NSF_OPTIONS

constexpr int kTimerId = 0;

// Text fields of the headers (32 bytes each).
constexpr uint32_t kTextSize = 32;
constexpr int kNsfTexts[3] = {0x0E, 0x2E, 0x4E};
constexpr int kGbsTexts[3] = {0x10, 0x30, 0x50};
// NSF images made by this tool name themselves at 0x80; its N163 data play
// without the render mode's bit 7.
constexpr uint32_t kNsdlMark = 0x80;

// The length test comes first, so an image shorter than the signature is refused without
// comparing.
bool starts_with(const uint8_t* image, uint32_t size, const char* text) {
  const size_t n = std::strlen(text);
  return size >= n && std::memcmp(image, text, n) == 0;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can give.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The directory goes first, so a dot in a folder name is not taken for an extension. Only the last
// extension is cut: "music/a.b.nsf" gives "a.b".
std::string base_name(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

// ---- Registration, factory, instance ---------------------------------------------

void NSFDriver::Register(ssDriverRegistry& registry) {
  // Both tags get the whole table; each record carries its own tag, and Create sorts the subtypes
  // out again.
  registry.Register(kGb, &NSFDriver::Create, kRecords);
  registry.Register(kNes, &NSFDriver::Create, kRecords);
}

ssSoundDriver* NSFDriver::Create(ssIfDriverConfig* config) {
  if (!config) return nullptr;
  const std::string family = config->GetDriver();
  const std::string type = config->GetDriverType();
  // No Variant has the value 0, so it stands for "no match". The tag and subtype must agree: "gbs"
  // under "nes" gives no driver.
  int variant = 0;
  if (family == kNes && type == "nsf") variant = kNsf;
  else if (family == kNes && type == "nez") variant = kNez;
  else if (family == kGb && type == "gbs") variant = kGbs;
  if (!variant) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new NSFDriver(variant); });
}

NSFDriver::NSFDriver(int variant) : variant_(variant), image_(new uint8_t[kImageCapacity]()) {
  // First due one period (1/120 s) after creation. OnTimer has an empty body, so no playing logic
  // hangs on this timer.
  timer_ = new ssTimer(kTimerId);
  timer_->period = kTimerPeriod;
  timer_->due = timer_->current + kTimerPeriod;
}

NSFDriver::~NSFDriver() {
  delete timer_;
  delete dmg_;
  delete nes_;
  // Clearing the pointer keeps Instance() from returning a destroyed driver.
  instance_ = nullptr;
}

// ---- Open -------------------------------------------------------------------------

bool NSFDriver::Open(ssIfDriverConfig* config) {
  if (!LoadImage(config)) return false;
  const bool opened = variant_ == kGbs ? OpenGb(config) : OpenNes(config);
  if (!opened) return false;
  // Naming comes last because NameFile needs the loaded image and the engine's song count. Titles
  // from a ROM list skip it and keep their configured name.
  if (auto* entry = dynamic_cast<ssDriverConfig*>(config); entry && entry->IsFile()) NameFile(entry);
  return true;
}

bool NSFDriver::LoadImage(ssIfDriverConfig* config) {
  // Clearing the whole buffer keeps bytes of an earlier, longer image from remaining behind a
  // shorter one.
  std::memset(image_.get(), 0, kImageCapacity);
  image_size_ = 0;
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry) {
    SetError(kErrorArchiveOpen, std::string());
    return false;
  }
  if (entry->IsFile()) {
    source_ = entry->archive;
    return variant_ == kNez ? LoadNezFile(entry->archive) : LoadRawFile(entry->archive);
  }
  return LoadFromArchives(entry);
}

// Takes the first member with "nsf" anywhere in its name, in either case, so "SONG.NSF" matches.
// If reading that member fails, later ones are not tried and the path is reported as a file-open
// error. An empty member passes here and fails at OpenNes's signature check.
bool NSFDriver::LoadNezFile(const std::string& path) {
  ssUnZip zip;
  if (zip.OpenArchiveFile(path)) {
    for (const ssUnZip::Member& member : zip.ListMembers()) {
      if (lower(member.name).find("nsf") == std::string::npos) continue;
      const int32_t got = zip.ReadFile(member.name, image_.get(), kImageCapacity, 0, 0);
      if (got < 0) break;
      image_size_ = static_cast<uint32_t>(got);
      return true;
    }
  }
  SetError(kErrorFileOpen, path);
  return false;
}

bool NSFDriver::LoadRawFile(const std::string& path) {
  ssRawFile file;
  if (!file.Open(path)) {
    SetError(kErrorFileOpen, path);
    return false;
  }
  const int32_t got = file.Read(image_.get(), kImageCapacity, static_cast<int32_t>(kImageCapacity), 0);
  // An empty file counts as a read error here, so a successful load has at least one byte.
  if (got <= 0) {
    SetError(kErrorFileRead, path);
    return false;
  }
  image_size_ = static_cast<uint32_t>(got);
  return true;
}

bool NSFDriver::LoadFromArchives(ssDriverConfig* entry) {
  // Looked for before the archive is opened, so a title without a code entry gets its own message
  // and not an archive error.
  bool listed = false;
  for (const ssRomEntry& item : entry->roms) listed = listed || item.type == kCodeRegion;
  if (!listed) {
    SetError(kErrorText, std::string("No \"") + kCodeRegion + "\" file in the title's ROM list");
    return false;
  }
  ssUnzipNEZ zip;
  if (!zip.Open(entry->archive)) {
    SetError(kErrorArchiveOpen, entry->archive);
    return false;
  }
  for (const ssRomEntry& item : entry->roms) {
    if (item.type != kCodeRegion) continue;
    const int32_t got = zip.ReadFile(item.file, image_.get(), kImageCapacity, 0, 0);
    if (got < 0) {
      // Only -1 is reported as a missing member; other negative results become read errors.
      SetError(got == -1 ? kErrorArchiveNotFound : kErrorFileRead, item.file);
      return false;
    }
    // With several code entries, the size and the name used in later errors are those of the last
    // one read.
    image_size_ = static_cast<uint32_t>(got);
    source_ = item.file;
  }
  zip.Close();
  return true;
}

bool NSFDriver::OpenNes(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("NES");
    info->SetCpus(driver_cpu::kRP2A03, driver_cpu::kNone);
  }
  const uint8_t* image = image_.get();
  if (!starts_with(image, image_size_, "NESM")) {
    SetError(kErrorInvalidFormat, source_);
    return false;
  }

  nes_ = new ssNESAPU();
  int n163 = ssBoardOptionOr(config, "n163realmode", 1);
  // The size must reach the end of the six-byte mark, 0x86 bytes in all, before it is compared.
  // Clearing bit 7 keeps the rest of the option: 0x83 becomes 0x03, and the default 1 is
  // unchanged.
  if (image_size_ >= kNsdlMark + 6 && std::memcmp(image + kNsdlMark, "NSDL  ", 6) == 0) n163 &= ~0x80;
  nes_->SetN163RealMode(n163);
  nes_->SetFdsRealMode(ssBoardOptionOr(config, "fdsrealmode", 3));
  nes_->SetNesRealDac(ssBoardOptionOr(config, "nesrealdac", 1));
  nes_->SetApuType(ssBoardOptionOr(config, "aputype", 0));
  // The chip asks the task for the speed through this callback, so a later change of speed needs
  // no call from the driver.
  nes_->SetSpeedSource([&task] { return task.GetSpeed(); });
  if (!nes_->Init(image, image_size_, task.GetSettings().effective_sampling_rate(), task.GetDriverInfo())) {
    // A malformed image behind a right signature: no silent title.
    delete nes_;
    // Reset so that the destructor does not delete the chip a second time and Play does not call
    // into it.
    nes_ = nullptr;
    SetError(kErrorInvalidFormat, source_);
    return false;
  }
  // Each device receives 256 less its level; a level of 0 silences it.
  auto mix = [&](const char* name) { return ssBoardOption(*this, config, name, kDefaultMix, 0, kMaxMix); };
  const int apu = mix("apu_mix");
  const int dpcm = mix("dpcm_mix");
  // Two levels share one argument: APU in the high half, DPCM in the low. The mask matters for
  // levels above 256: 1024 gives -768, or 0xFFFFFD00, and only 0xFD00 may stay, or the sign bits
  // would spill into the APU half.
  nes_->SetMixVolume(0, static_cast<int>((static_cast<uint32_t>(256 - apu) << 16) +
                                         (static_cast<uint32_t>(256 - dpcm) & 0xFFFF)));
  // The order fixes the device numbers: unit u goes to device u + 1, from 1 for VRC6 to 6 for
  // SUNSOFT 5B, as 0 is the APU and DPCM pair.
  const char* units[] = {"vrc6_mix", "vrc7_mix", "fds_mix", "mmc5_mix", "n163_mix", "sunsoft5b_mix"};
  for (int u = 0; u < 6; ++u) nes_->SetMixVolume(u + 1, 256 - mix(units[u]));
  // Added only after Init has succeeded, so the failure path above deletes a chip the task was
  // never given. The driver still deletes it in its destructor.
  task.AddChip(nes_);
  return true;
}

bool NSFDriver::OpenGb(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int mix = ssBoardOptionOr(config, "dmg_mix", kDefaultMix);
  ssBoardDescribe(task.GetDriverInfo(), "GAMEBOY", driver_cpu::kLR35902, driver_cpu::kNone, "DMG APU");
  const uint8_t* image = image_.get();
  // GBS and GBR images share this variant and are told apart by signature alone; NameFile tests
  // for "GBRF" again.
  if (!starts_with(image, image_size_, "GBS") && !starts_with(image, image_size_, "GBRF")) {
    SetError(kErrorInvalidFormat, source_);
    return false;
  }

  dmg_ = new ssDMG();
  dmg_->SetSpeedSource([&task] { return task.GetSpeed(); });
  if (!dmg_->Init(image, image_size_, task.GetSettings().effective_sampling_rate())) {
    delete dmg_;
    dmg_ = nullptr;
    SetError(kErrorInvalidFormat, source_);
    return false;
  }
  dmg_->SetMixVolume(10, 0);
  // The level is passed as it is, not as 256 less the level as on the NES side.
  dmg_->SetVolume(0, 0, mix);
  task.AddChip(dmg_);
  return true;
}

// ---- Titles of a file opened directly ------------------------------------------------

std::string NSFDriver::TitleFromTexts(const uint8_t* image, uint32_t size, const int offsets[3],
                                      const std::string& prefix, const std::string& path) {
  std::string texts[3];
  for (int i = 0; i < 3; ++i) {
    const uint32_t at = static_cast<uint32_t>(offsets[i]);
    // A field that starts past the end stays empty. With size 0, as NameFile passes for GBR, all
    // three do, and the file name is used.
    if (at >= size) continue;
    const char* text = reinterpret_cast<const char*>(image + at);
    // Bounded by the field and by the image's end: in an image of 0x60 bytes, the text at 0x4E may
    // take 18 bytes, not 32.
    texts[i].assign(text, strnlen(text, std::min(kTextSize, size - at)));
  }
  if (texts[0].empty() && texts[1].empty() && texts[2].empty()) return prefix + base_name(path);
  if (texts[0].empty()) texts[0] = "NO TITLE";
  for (int i = 1; i < 3; ++i)
    if (texts[i].empty()) texts[i] = "UNKNOWN";
  return texts[0] + " / " + texts[1] + " / " + texts[2];
}

void NSFDriver::NameFile(ssDriverConfig* entry) {
  const uint8_t* image = image_.get();
  const bool gbr = variant_ == kGbs && starts_with(image, image_size_, "GBRF");
  const uint32_t text_size = gbr ? 0 : image_size_;  // a GBR image has no texts
  entry->name = variant_ == kGbs ? TitleFromTexts(image, text_size, kGbsTexts, "[GBS] ", entry->archive)
                                 : TitleFromTexts(image, text_size, kNsfTexts, "[NSF] ", entry->archive);
  // The count comes from the shared engine, not from this object, so it is valid here only because
  // the chip's Init has already run.
  const int songs = nsf_get_song_count();
  char name[24];
  for (int code = 0; code < songs; ++code) {
    // Codes are zero-based and shown in hex: code 10 becomes "SOUND CODE 0a". Even eight hex
    // digits fit the 24-byte buffer.
    std::snprintf(name, sizeof(name), "SOUND CODE %02x", code);
    entry->AddTitle(code, name);
  }
}

// ---- Play, Stop ---------------------------------------------------------------------

bool NSFDriver::Play(int code) {
  // Without a chip, before Open or after a failed one, the code is dropped and the result is still
  // true.
  if (nes_) nes_->StartSong(code);
  else if (dmg_) dmg_->StartSong(code);
  return true;
}

bool NSFDriver::Stop() {
  // Stops the song but keeps the chip and image, so a following Play needs no new Open.
  if (nes_) nes_->StopSong();
  else if (dmg_) dmg_->StopSong();
  return true;
}

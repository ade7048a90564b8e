/*
 * Runs a user-supplied MSX music player on the machine of MsxDriver. Create turns the title's
 * subtype into a player number, and that number picks the settings row, the boot program and the
 * title format, so the tables must keep one order. Open copies the settings into the machine's
 * fields, builds the machine from them, reads the music into the song store, then places the
 * player and its boot program in RAM and starts the CPU. From there the inherited Play and Stop
 * pass commands through the ports.
 */
#include "drivers/msx/mgs_driver.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "archive/raw_file.h"
#include "archive/unzip.h"
#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "msx";
// Index = player.
constexpr const char* kSubtypes[] = {"mgsdrv", "kinro5", "mpk", "pt3", "ndp"};

#define MGS_BGM_REGION {{"bgm", "BGM data", {"offset means BGM number"}}, {"fmbios", "MSX-MUSIC bios"}}
#define MGS_FM_OPTIONS                                                                                      \
  {{"psg_mix", 164, "AY-3-8910 mixing level"}, {"opll_mix", 584, "YM2413 mixing level"},                 \
   {"scc_mix", 304, "051649 mixing level"}, {"mdata_num", 64, "number of music data"}}
#define MGS_PSG_OPTIONS {{"psg_mix", 164, "AY-3-8910 mixing level"}, {"mdata_num", 64, "number of music data"}}

const ssDriverTypeRecord kRecords[] = {
    {kTag, "mgsdrv", {"MGSDRV"}, MGS_BGM_REGION, MGS_FM_OPTIONS},
    {kTag, "kinro5", {"KINROU 5GO"}, MGS_BGM_REGION, MGS_FM_OPTIONS},
    {kTag, "mpk", {"MPK"}, MGS_BGM_REGION, MGS_FM_OPTIONS},
    {kTag, "pt3", {"PT3"}, MGS_BGM_REGION, MGS_PSG_OPTIONS},
    {kTag, "ndp", {"NDP"}, MGS_BGM_REGION, MGS_PSG_OPTIONS},
    {},
};
#undef MGS_BGM_REGION
#undef MGS_FM_OPTIONS
#undef MGS_PSG_OPTIONS

// What each player sets on the machine before it is built.
struct PlayerSettings {
  // mfile_size is the distance between songs in the store, mdata_size the length of one copy out
  // of it. BuildMachine reserves mfile_size x 64 + mdata_size bytes: 0x4000 x 65 = 1,064,960 for
  // the first row.
  uint32_t mdata_addr, mdata_size, mfile_size;
  int use_opll, use_scc;
  uint32_t clock_mul;
  // A fallback: StartMachine lets the title's video_pal option replace it.
  int video_pal;
  const char* board_title;
  const char* program;
  uint16_t load_at;
  // Becomes init_pc_ too, so the CPU starts at the address the boot program is copied to.
  uint16_t boot_at;
};
// load_at need not be a round address: with 0x5FF3 file byte 13 lands at 0x6000, and with 0xBFF9
// file byte 7 lands at 0xC000.
constexpr PlayerSettings kSettings[] = {
    {0x9000, 0x4000, 0x4000, 1, 2, 3, 0, "MGSDRV", "MGSDRV.COM", 0x5FF3, 0x0400},
    {0x8FF9, 0x4000, 0x4000, 1, 2, 3, 0, "KINRO5", "KINROU5.DRV", 0x5FF9, 0x0400},
    {0x7000, 0x8000, 0x8000, 1, 2, 3, 0, "MPK", "MPK.BIN", 0x4000, 0x0400},
    {0x1000, 0x8000, 0x8000, 0, 0, 1, 1, "ProTracker3", "PT3PLAY.COM", 0x0100, 0x0C00},
    {0x3FF9, 0x4000, 0x4000, 0, 0, 3, 0, "NDP", "NDP.BIN", 0xBFF9, 0x0400},
};
constexpr const char* kMpk103 = "MPK103.BIN";
constexpr uint8_t kMpk103Newest = 0x33;  // byte 5 of MPK data up to '3'

// The boot programs: set up the player program, then serve the command port.
constexpr uint8_t kBootMgsdrv[] = {
    0xF3, 0xED, 0x56, 0x31, 0x80, 0xF3, 0xCD, 0x31, 0x04, 0xFB, 0xDB, 0x02, 0xB7, 0x28, 0xFB, 0xFE, 0x01,
    0x20, 0x16, 0xCD, 0x13, 0x60, 0xF3, 0xDB, 0x03, 0xD3, 0x03, 0xFB, 0x06, 0xFF, 0x60, 0x68, 0x11, 0x00,
    0x90, 0xCD, 0x16, 0x60, 0xFB, 0x18, 0xE1, 0xCD, 0x13, 0x60, 0xAF, 0xD3, 0x02, 0x18, 0xD9, 0xCD, 0x10,
    0x60, 0xCD, 0x13, 0x60, 0x3E, 0xC3, 0x32, 0x9F, 0xFD, 0x21, 0x1F, 0x60, 0x22, 0xA0, 0xFD, 0xC9};
constexpr uint8_t kBootKinrou5[] = {
    0xF3, 0xED, 0x56, 0x31, 0x00, 0xF3, 0xCD, 0x34, 0x04, 0xFB, 0xDB, 0x02, 0xB7, 0x28, 0xFB, 0xFE,
    0x01, 0x20, 0x17, 0xCD, 0x2C, 0x60, 0xF3, 0xDB, 0x03, 0xD3, 0x03, 0xFB, 0xED, 0x5B, 0xFA, 0x8F,
    0x21, 0x00, 0x90, 0xAF, 0xCD, 0x26, 0x60, 0xFB, 0x18, 0xE0, 0xF3, 0xCD, 0x2C, 0x60, 0xFB, 0xAF,
    0xD3, 0x02, 0x18, 0xD6, 0x3E, 0xC3, 0x32, 0x9F, 0xFD, 0x21, 0x29, 0x60, 0x22, 0xA0, 0xFD, 0xAF,
    0xCD, 0x20, 0x60, 0x3E, 0x80, 0x32, 0x43, 0xF3, 0xAF, 0xCD, 0x38, 0x60, 0xC9};
constexpr uint8_t kBootMpk[] = {
    0xF3, 0xED, 0x56, 0x31, 0x80, 0xF3, 0xCD, 0x39, 0x04, 0xFB, 0xDB, 0x02, 0xB7, 0x28, 0xFB, 0xFE,
    0x01, 0x20, 0x1C, 0x0E, 0x02, 0xCD, 0x10, 0x40, 0xF3, 0xDB, 0x03, 0xD3, 0x03, 0xFB, 0xAF, 0x21,
    0x00, 0x70, 0x0E, 0x01, 0xCD, 0x10, 0x40, 0x0E, 0x0C, 0xCD, 0x10, 0x40, 0xFB, 0x18, 0xDB, 0x0E,
    0x02, 0xCD, 0x10, 0x40, 0xAF, 0xD3, 0x02, 0x18, 0xD1, 0x0E, 0x00, 0xCD, 0x10, 0x40, 0x3E, 0xC3,
    0x32, 0x9F, 0xFD, 0x21, 0x13, 0x40, 0x22, 0xA0, 0xFD, 0xC9};
constexpr uint8_t kBootPt3[] = {
    0xF3, 0xED, 0x56, 0x31, 0x80, 0xF3, 0xCD, 0x39, 0x0C, 0xFB, 0xDB, 0x02, 0xB7, 0x28, 0xFB, 0xFE, 0x01,
    0x20, 0x18, 0xCD, 0xB9, 0x02, 0xF3, 0xDB, 0x03, 0xD3, 0x03, 0xFB, 0x21, 0x00, 0x10, 0xCD, 0xB4, 0x02,
    0x21, 0x48, 0x0C, 0x22, 0x39, 0x00, 0xFB, 0x18, 0xDF, 0x21, 0x68, 0x0C, 0x22, 0x39, 0x00, 0xCD, 0xB9,
    0x02, 0xAF, 0xD3, 0x02, 0x18, 0xD1, 0xCD, 0xB9, 0x02, 0x3E, 0xC3, 0x32, 0x38, 0x00, 0x21, 0x68, 0x0C,
    0x22, 0x39, 0x00, 0xC9, 0xE5, 0xD5, 0xC5, 0xF5, 0xD9, 0x08, 0xE5, 0xD5, 0xC5, 0xF5, 0xFD, 0xE5, 0xDD,
    0xE5, 0xCD, 0xB6, 0x02, 0xDD, 0xE1, 0xFD, 0xE1, 0xF1, 0xC1, 0xD1, 0xE1, 0x08, 0xD9, 0xF1, 0xC1, 0xD1,
    0xE1, 0xFB, 0xC9};
constexpr uint8_t kBootNdp[] = {
    0xF3, 0xED, 0x56, 0x31, 0x80, 0xF3, 0xCD, 0x29, 0x04, 0xFB, 0xDB, 0x02, 0xB7, 0x28, 0xFB, 0xFE, 0x01,
    0x20, 0x0E, 0xCD, 0x06, 0xC0, 0xF3, 0xDB, 0x03, 0xD3, 0x03, 0xFB, 0xCD, 0x03, 0xC0, 0x18, 0xE9, 0xCD,
    0x06, 0xC0, 0xAF, 0xD3, 0x02, 0x18, 0xE1, 0xCD, 0x00, 0xC0, 0x11, 0x00, 0x40, 0xCD, 0x3C, 0xC0, 0xC9};
struct Boot {
  const uint8_t* bytes;
  size_t size;
};
constexpr Boot kBoots[] = {{kBootMgsdrv, sizeof(kBootMgsdrv)}, {kBootKinrou5, sizeof(kBootKinrou5)},
                           {kBootMpk, sizeof(kBootMpk)},       {kBootPt3, sizeof(kBootPt3)},
                           {kBootNdp, sizeof(kBootNdp)}};
// A byte dropped from or added to a boot program by mistake stops the build here.
static_assert(sizeof(kBootMgsdrv) == 67 && sizeof(kBootKinrou5) == 77 && sizeof(kBootMpk) == 74 &&
              sizeof(kBootPt3) == 105 && sizeof(kBootNdp) == 51);

constexpr size_t kShortestData = 16;
constexpr size_t kFmBiosSize = 0x4000;
constexpr size_t kFmBiosAt = 0x4000;
// The Z80's 64 KB as the mapper first shows it: programs stay inside.
constexpr uint32_t kProgramReach = 0x10000;
constexpr size_t kTitleText = 249;
constexpr const char* kNoTitle = "[NO TITLE]";

// Text of `data` from `from` up to the first of the end bytes within
// `limit` bytes; false when none is found.
bool TextUpTo(const uint8_t* data, size_t limit, size_t from, std::initializer_list<uint8_t> ends, std::string& out) {
  // A start at or past the limit finds nothing, and out then keeps its old value. An end byte
  // right at the start gives an empty text and true.
  for (size_t i = from; i < limit; ++i) {
    if (std::find(ends.begin(), ends.end(), data[i]) != ends.end()) {
      out.assign(reinterpret_cast<const char*>(data + from), i - from);
      if (out.size() > kTitleText) out.resize(kTitleText);
      return true;
    }
  }
  return false;
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

MgsDriver* MgsDriver::mgs_instance_ = nullptr;

void MgsDriver::Register(ssDriverRegistry& registry) { registry.Register(kTag, &MgsDriver::Create, kRecords); }

// The one machine: an MgsDriver is made only when no MsxDriver lives.
ssSoundDriver* MgsDriver::Create(ssIfDriverConfig* config) {
  const int player = ssBoardMatchSubtype(config, kTag, kSubtypes, std::size(kSubtypes));
  // The static CPU callbacks reach the machine through that single pointer and could not serve
  // two, so a plain MSX machine blocks this one as well.
  if (player < 0 || MsxDriver::instance_) return nullptr;
  return ssCreateDriverOnce(mgs_instance_, [&] { return new MgsDriver(player); });
}

// The base constructor stores this object in the machine's pointer.
MgsDriver::MgsDriver(int player) : MsxDriver(kGeneric), player_(player) {}

MgsDriver::~MgsDriver() {
  if (mgs_instance_ == this) mgs_instance_ = nullptr;
}

// Takes the place of ReadOpenOptions in this class. It must run before BuildMachine, which sizes
// the stores and creates the chips from these fields.
void MgsDriver::ApplySettings() {
  const PlayerSettings& s = kSettings[player_];
  mdata_addr_ = s.mdata_addr;
  mdata_size_ = s.mdata_size;
  mfile_size_ = s.mfile_size;
  mdata_num_ = 64;
  use_opll_ = s.use_opll;
  use_scc_ = s.use_scc;
  use_msxa_ = use_opl4_ = use_dac_ = 0;
  clock_mul_ = s.clock_mul;
  video_pal_ = s.video_pal;
  init_pc_ = s.boot_at;
}

bool MgsDriver::Open(ssIfDriverConfig* config) {
  ApplySettings();
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kSettings[player_].board_title, driver_cpu::kZ80, driver_cpu::kNone,
                  "AY-3-8910");
  if (!BuildMachine()) return false;
  // With another kind of config, entry is null: no music is read, but the player program is still
  // loaded and started.
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  const bool direct = entry && entry->IsFile();
  if (entry) {
    archive_ = entry->archive;
    bool quiet = false;
    if (!LoadMusic(entry, quiet)) return false;
  }
  // Comes after LoadMusic, because the choice between the two MPK programs looks at the song data.
  // It also comes after BuildMachine, which copies the start of the RAM to the BIOS image: the
  // player must not be part of that copy.
  if (!LoadProgram(direct)) return false;
  started_ = true;
  // The base was made as kGeneric, so all four pages start on the RAM, where the player and the
  // boot program now lie.
  StartMachine(config);
  // Only now has StartMachine run the boot code and opened the log that Play starts. A direct file
  // has just song 0, so it plays without being chosen.
  if (direct) Play(0);
  return true;
}

bool MgsDriver::LoadMusic(ssDriverConfig* entry, bool& quiet_failure) {
  if (entry->IsFile()) {
    ssRawFile file;
    if (!file.Open(entry->archive)) {
      SetError(kErrorFileOpen, entry->archive);
      return false;
    }
    const int32_t size = file.GetSize();
    // Compared as signed, so a negative size is refused too; as size_t it would look huge.
    if (size < int32_t(kShortestData)) {
      quiet_failure = true;
      SetError(kErrorInvalidFormat, entry->archive);
      return false;
    }
    bgm_present_[0] = 1;
    file.Read(bgm_.get(), mdata_size_, int32_t(mdata_size_), 0);
    file.Close();
    entry->AddTitle(0, "Play");
    entry->name = ReadTitle(bgm_.get());
    return true;
  }
  // The songs are the program here: a title whose listed songs all fail to
  // read does not open. A song file has any length, so only a missing,
  // unreadable or empty one is named.
  ssUnZip zip;
  ssBoardLoadReport report(*this, "bgm");
  if (!report.OpenArchives(entry, zip, false)) return false;
  bool listed = false;
  for (const ssRomEntry& item : entry->roms) {
    // A negative offset becomes a huge number here, so the one test against mdata_num_ covers both
    // ends.
    const uint32_t n = static_cast<uint32_t>(item.offset);
    if (item.type == "bgm" && n >= mdata_num_) {
      report.NoteOutside(item, "bgm");
    } else if (item.type == "bgm") {
      listed = true;
      bgm_present_[n] = 1;
      // Song n starts n x mfile_size_ bytes into the store: song 3 of a player with 0x4000 at
      // 0xC000. The read is limited to that size, so it can't run into the next song.
      const int32_t got =
          zip.ReadFile(item.file, bgm_.get() + size_t(n) * mfile_size_, mfile_size_, int32_t(mfile_size_), 0);
      report.Note(item, got, got > 0 ? size_t(got) : mfile_size_, true);
    } else if (item.type == "fmbios") {
      const int32_t got = zip.ReadFile(item.file, fm_bios_.get() + kFmBiosAt, kFmBiosSize, int32_t(kFmBiosSize), 0);
      report.Note(item, got, kFmBiosSize);
    }
  }
  zip.Close();
  // A title that lists no song in range still opens; one that does needs a song that could be
  // read.
  return !listed || report.ProgramLoaded();
}

bool MgsDriver::LoadProgram(bool direct) {
  const PlayerSettings& s = kSettings[player_];
  ssRawFile file;
  bool opened = false;
  // Byte 5 was read from the file, since a direct file has at least 16 bytes. A value of 0x33 or
  // less tries MPK103.BIN first, while 0x34 goes straight to MPK.BIN. If MPK103.BIN can't be
  // opened, the next test falls back to MPK.BIN.
  if (player_ == kMpk && direct && bgm_[5] <= kMpk103Newest) opened = file.Open(kMpk103);
  if (!opened && !file.Open(s.program)) {
    SetError(kErrorFileOpen, s.program);
    return false;
  }
  // The program stays inside the 64 KB above its load address.
  const size_t room = kProgramReach - s.load_at;
  // For NDP the room is 0x10000 - 0xBFF9 = 0x4007 bytes; a longer file is cut there.
  const int32_t got = file.Read(ram_.get() + s.load_at, room, int32_t(room), 0);
  file.Close();
  if (got <= 0) {  // an empty file is no player program
    SetError(kErrorInvalidFormat, opened ? kMpk103 : s.program);
    return false;
  }
  const Boot& boot = kBoots[player_];
  // Copied after the player so that it wins where both overlap: PT3PLAY.COM loads at 0x0100 and
  // covers 0x0C00 once it is longer than 0x0B00 bytes.
  std::memcpy(ram_.get() + s.boot_at, boot.bytes, boot.size);
  return true;
}

std::string MgsDriver::ReadTitle(const uint8_t* data) const {
  const size_t limit = mfile_size_;
  std::string text;
  switch (player_) {
    case kMgsdrv:
      return TextUpTo(data, limit, 8, {0x0A, 0x0D, 0x1A}, text) ? "[MGS] " + text : kNoTitle;
    case kMpk:
      return TextUpTo(data, limit, 8, {0x0A, 0x0D, 0x1A}, text) ? "[MPK] " + text : kNoTitle;
    case kKinrou5: {
      if (limit < 0x5D) return kNoTitle;
      // The start is the difference of two stored words, plus 7. With 0x9000 at 0x59 and 0x9100 at
      // 0x5B the text starts at byte 0x107. The limit test above is there because the second word
      // ends at byte 0x5C.
      const int p = int(Word(data + 0x5B)) - int(Word(data + 0x59)) + 7;
      if (p <= 0) return kNoTitle;
      // The text stays inside the data: cut at its end.
      if (!TextUpTo(data, limit, size_t(p), {0x00}, text) && size_t(p) < limit) {
        // Reached when no zero byte follows; a start past the data skips this and leaves the text
        // empty.
        text.assign(reinterpret_cast<const char*>(data + p), std::min(limit - size_t(p), kTitleText));
      }
      return "[BGM] " + text;
    }
    case kPt3: {
      size_t n = 0;
      while (n < 99 && n < limit && data[n]) ++n;
      return std::string(reinterpret_cast<const char*>(data), n);
    }
    case kNdp:
      // Bit 1 of byte 18 must be set for a title to be looked for, and the length test makes sure
      // that byte exists.
      if (limit < 19 || !(data[18] & 0x02)) return kNoTitle;
      return TextUpTo(data, limit, 21, {0x0A, 0x0D, 0xFF}, text) ? "[NDP] " + text : "[NDP] ";
    default:
      return kNoTitle;
  }
}

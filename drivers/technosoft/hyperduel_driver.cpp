/*
 * Emulates the sound side of two boards, chosen by variant_, and stands in for their main
 * processor. Open reads the ROM files into main_ and pcm_, Upload copies the sound program from
 * main_ into sound_ram_, and MapBoard shows that RAM and the chip handlers to the 68000 before it
 * is reset and run. From then on Play and Stop reach the program only through sound_ram_, by
 * copying a song block, setting the state byte or queueing an effect. The program's chip accesses
 * return through static handlers that find the driver in instance_.
 */
#include "drivers/technosoft/hyperduel_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "archive/unzip.h"
#include "core/settings.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2413.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "technosoft";
constexpr const char* kSubtypes[] = {"hyperduel", "magerror"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "hyperduel",
     {"HYPER DUEL"},
     {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
     {{"opm_mix", 240, "YM2151 mixing level"}, {"pcm_mix", 288, "MSM6295 mixing level"}}},
    {kTag,
     "magerror",
     {"MAGICAL ERROR WO SAGASE"},
     {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
     {{"opll_mix", 864, "YM2413 mixing level"}, {"pcm_mix", 288, "MSM6295 mixing level"}}},
    {},
};

// Indexed by variant_, so the rows keep the order of Variant, kSubtypes and kBoards. In the first
// row codes 0 to 20 are songs and 21 to 106 effects; in the second, 0 to 30 and 31 to 95.
constexpr HyperDuelDriver::Layout kLayouts[] = {
    {0x3E0000, 0x2B86, 20, 106, 0x3E0060},
    {0x68000, 0x2B0C, 30, 95, 0x68088},
};

struct Board {
  const char* title;
  const char* fm_name;
  uint32_t handlers;  // base of the chip bytes
};
constexpr Board kBoards[] = {{"HYPER DUEL", "YM2151", 0x400000}, {"MAGICAL ERROR", "YM2413", 0x800000}};

// Sound RAM bytes the program and the main processor share.
constexpr uint32_t kSongState = 0x408;     // 2: a song was copied, 3: stop
constexpr uint32_t kSongDest = 0x41C;      // low word of the song buffer pointer
constexpr uint32_t kEffectFlag = 0x43C;
constexpr uint32_t kEffectIndex = 0x43D;
// The ring holds 64 bytes, which is 32 entries of two bytes.
constexpr uint8_t kRingMask = 0x3F;
// Subtracted from an effect code in both variants: Hyper Duel's first effect, 21, is queued as 0
// and Magical Error's first, 31, as 10.
constexpr int kEffectBase = 21;
constexpr uint8_t kMagicalErrorInit[] = {0x00, 0x01, 0x00, 0x87, 0x88, 0xAA, 0x00, 0x86, 0x00, 0x00, 0x00,
                                         0x40, 0x00, 0x00, 0x00, 0x80, 0x00, 0x01, 0x00, 0x80, 0x00, 0x05};
constexpr uint32_t kMagicalErrorInitAt = 0x442;

constexpr int kFmRelease = 3;
constexpr int kSoundLine = 1;

// Built byte by byte, so it works at odd offsets and on a host of either byte order.
uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(HyperDuelDriver, kTag, kSubtypes, kRecords, 0);

// The FM chip waits for Open: opm_ and opll_ are both null until the files have loaded, and then
// just one is set. Later code tests opm_ to tell the boards apart.
HyperDuelDriver::HyperDuelDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) { oki_ = Own(new ssMSM6295()); }

const HyperDuelDriver::Layout& HyperDuelDriver::GetLayout() const { return kLayouts[variant_]; }

// "code" files are staged and spread over the main area: Hyper Duel's four
// ROMs interleave 16-bit pairs into 64-bit words (pair k at offset + 8k),
// Magical Error's two interleave bytes (byte k at offset + 2k). Nothing
// lands past the main area or the sample memory.
bool HyperDuelDriver::LoadFiles(ssIfDriverConfig* config) {
  // A null config also ends here, because dynamic_cast passes null through.
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry) {
    SetError(kErrorArchiveOpen, std::string());
    return false;
  }
  ssUnZip zip;
  ssBoardLoadReport report(*this);
  if (!report.OpenArchives(config, zip, false)) return false;
  // Set for a code entry whether or not it can be placed. A list that names no code therefore
  // succeeds, while one that does needs report.ProgramLoaded() at the end.
  bool program_listed = false;
  const std::unique_ptr<uint8_t[]> staging(new uint8_t[kStagingSize]);
  const size_t unit = variant_ == kHyperDuel ? 2 : 1;    // bytes taken at a time
  const size_t stride = variant_ == kHyperDuel ? 8 : 2;  // their distance in the main area
  for (const ssRomEntry& item : entry->roms) {
    // Negative offsets are dealt with before the cast below, which would turn -1 into 0xFFFFFFFF.
    if (item.offset < 0 && (item.type == "pcm" || item.type == "code")) {
      report.NoteOutside(item, item.type, item.type == "code");
      if (item.type == "code") program_listed = true;
      continue;
    }
    const size_t offset = static_cast<uint32_t>(item.offset);
    if (item.type == "pcm") {
      if (offset >= kPcmSize) {
        report.NoteOutside(item, item.type);
        continue;
      }
      // The read is limited to the space left: an offset of 0x30000 leaves 0x10000 bytes.
      report.Note(item, zip.ReadFile(item.file, pcm_.get() + offset, kPcmSize - offset, 0, item.crc32),
                  kPcmSize - offset);
      continue;
    }
    if (item.type != "code") continue;
    program_listed = true;
    if (offset >= kMainSize) {
      report.NoteOutside(item, item.type, true);
      continue;
    }
    const int32_t got = zip.ReadFile(item.file, staging.get(), kStagingSize, 0, item.crc32);
    report.Note(item, got, kStagingSize, true);
    // The test of got comes before its cast, since a negative result would become a huge size_t.
    // An odd last byte of a Hyper Duel file is dropped, as it fills no pair.
    for (size_t k = 0; got > 0 && k + unit <= static_cast<size_t>(got); k += unit) {
      // Hyper Duel with offset 2 and k = 4 is pair 2, which goes to 2 + 2 * 8 = 18. Magical Error
      // with offset 1 and k = 5 goes to 1 + 5 * 2 = 11.
      const size_t at = offset + (k / unit) * stride;
      if (at + unit > kMainSize) break;
      std::memcpy(main_.get() + at, staging.get() + k, unit);
    }
  }
  zip.Close();
  return !program_listed || report.ProgramLoaded();
}

// The main processor's upload: the sound program, then the pointers and
// settings it leaves in the sound RAM.
void HyperDuelDriver::Upload() {
  const Layout& l = GetLayout();
  const uint8_t* m = main_.get();
  uint8_t* s = sound_ram_.get();
  // Must come first, because the copy covers the addresses set below. For Hyper Duel it ends
  // exactly at the end of the main area: 0x3E0060 + 0x1FFA0 = 0x400000.
  std::memcpy(s, m + l.program, kUploadBytes);
  const uint32_t t = l.table;
  const uint32_t p = Be16(m + t + 6);
  const uint32_t q = Be16(m + t + 4);
  // The song buffer pointer, aimed at the RAM's window at 0xC00000. A table word of 0x5000 is
  // stored as C0 00 50 00, and CopySong later reads the low word, 0x5000, at 0x41C.
  PutBe32(s + 0x41A, 0xC00000 + Be16(m + t + 8));
  PutBe32(s + 0x41E, 0xC00000 + p - q);
  s[0x412] = m[t + 0x0A];
  s[0x413] = m[t + 0x0B];
  s[0x414] = 0;
  s[0x415] = m[t + 7 + p];
  s[0x436] = 0x00;
  s[0x437] = 0x3E;
  if (variant_ == kMagicalError) std::memcpy(s + kMagicalErrorInitAt, kMagicalErrorInit, sizeof(kMagicalErrorInit));
}

void HyperDuelDriver::MapBoard() {
  uint8_t* s = sound_ram_.get();
  auto ram = [](uint32_t start, uint32_t end, uint8_t* memory) {
    cpumem_map_code_ram(start, end, memory);
  };
  cpumem_set_bus21_be();
  if (variant_ == kHyperDuel) {
    ram(0x000000, 0x003FFF, s);
    ram(0xC00000, 0xC07FFF, s);
    // These bytes are also seen at 0xFE4000, not at 0xC04000, so the low view of the RAM parts
    // from the song buffer's window after 16 KB.
    cpumem_map_ram(0x004000, 0x007FFF, s + 0x14000);
    ram(0xFE0000, 0xFFFFFF, s + 0x10000);
  } else {
    ram(0x000000, 0x01FFFF, s);
    ram(0xC00000, 0xC1FFFF, s);
    ram(0xFE0000, 0xFFFFFF, s + 0x20000);
  }
  const uint32_t base = kBoards[variant_].handlers;
  cpumem_install_read8(base, base + 0xFFFF, &HyperDuelDriver::Read8);
  cpumem_install_read16(base, base + 0xFFFF, &HyperDuelDriver::Read16);
  cpumem_install_write8(base, base + 0xFFFF, &HyperDuelDriver::Write8);
  cpumem_install_write16(base, base + 0xFFFF, &HyperDuelDriver::Write16);
  cpumem_finish_map();
}

bool HyperDuelDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_];
  // Each board reads the level of its own FM chip.
  const bool opm = variant_ == kHyperDuel;
  const int opm_mix = opm ? ssBoardOptionOr(config, "opm_mix", 240) : 240;
  const int opll_mix = opm ? 864 : ssBoardOptionOr(config, "opll_mix", 864);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 288);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);

  if (!LoadFiles(config)) return false;
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kM68000, driver_cpu::kNone, board.fm_name, "MSM6295");
  if (variant_ == kHyperDuel) opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
  else opll_ = Own(ssYM2413::Create(SS_ENGINE_SETTING, task.GetChipSettings()));
  Upload();

  // Magical Error's line is raised by a timer and needs the acknowledge to drop it. Hyper Duel's
  // belongs to the YM2151, which reports its release through kFmRelease.
  cpu_.InitWithAck(&m68000_info, variant_ == kMagicalError ? &HyperDuelDriver::AcknowledgeMagicalError : nullptr);
  MapBoard();
  if (variant_ == kMagicalError) {
    tick_ = OwnTimer(kTickTimerId, kTickPeriod);
  }
  // A 68000 fetches its stack pointer and start address from addresses 0 and 4 on reset, so the
  // upload and the map have to be in place.
  cpu_.Reset();
  opened_ = true;

  if (opm_) {
    opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
    opm_->SetIrqTarget(this, kFmRelease);
    opm_->SetVolume(0, 0, opm_mix);
    opm_->SetRealChipFmGain(gain_fm);
    task.AddChip(opm_);
  } else {
    task.StartChip(opll_, opll_mix, kOpllClock, false);
  }
  task.StartChip(oki_, pcm_mix, kOkiRate, pcm_.get(), kPcmSize);

  // 0.2 s at 10 MHz, run once the chips can take the program's first writes.
  cpu_.Execute(kBootCycles);
  return true;
}

void HyperDuelDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.SetLine(kSoundLine, CPU_LINE_ASSERT);
  else ssBoardFmInterruptRelay(cpu_, opm_, id, kSoundLine);
}

// A song: the table entry holds the block's offset from the table, the
// block's length sits at its byte 10. The destination is masked to the
// 32 KB song buffer, the copy is not (the sound RAM is large enough for
// any length); a table entry or block outside the main area copies only
// what lies inside it.
void HyperDuelDriver::CopySong(int code) {
  const Layout& l = GetLayout();
  const uint8_t* m = main_.get();
  uint8_t* s = sound_ram_.get();
  // Song entries start 12 bytes into the table, past the settings that Upload reads. Hyper Duel's
  // code 2 uses 0x3E0000 + 4 * 5 = 0x3E0014.
  const uint32_t entry = l.table + 4 * static_cast<uint32_t>(code + 3);
  // Summed in 64 bits, so a huge offset cannot wrap round and pass the range check.
  const uint64_t block = uint64_t(l.table) + Be32(m + entry);
  // Twelve bytes take in the length word at 10 and 11, which is read next.
  if (block + 12 > kMainSize) return;
  const size_t length = std::min<size_t>(Be16(m + block + 10), kMainSize - block);
  const uint32_t dest = (Be16(s + kSongDest)) & 0x7FFF;
  std::memcpy(s + dest, m + block, length);
  // Set after the copy, so the program is told of the song only when its block is in place.
  s[kSongState] = 2;
}

void HyperDuelDriver::QueueEffect(uint8_t first, uint8_t second) {
  const uint32_t e = GetLayout().effect_ring;
  uint8_t* s = sound_ram_.get();
  // With an index of 62 the pair goes to bytes 62 and 63 and the next index wraps to 0. Steps of
  // two keep an even index even, so a pair is not split across the wrap.
  const uint8_t i = s[kEffectIndex] & kRingMask;
  s[e + i] = first;
  s[e + i + 1] = second;
  s[kEffectFlag] = 0;
  s[kEffectIndex] = static_cast<uint8_t>((i + 2) & kRingMask);
}

bool HyperDuelDriver::Play(int code) {
  const Layout& l = GetLayout();
  // Codes below zero or above last_effect do nothing, yet still report success.
  if (code < 0) return true;
  if (code <= l.last_song) CopySong(code);
  else if (code <= l.last_effect) QueueEffect(static_cast<uint8_t>(code - kEffectBase), 0);
  return true;
}

bool HyperDuelDriver::Stop() {
  sound_ram_[kSongState] = 3;
  // Play cannot queue this pair, as its second byte is 0.
  QueueEffect(0xFF, 0xFF);
  return true;
}

// Chip bytes, relative to the handler base: +1 and +3 the FM chip's
// address and data, +3 its status, +5 the MSM6295.
uint8_t HyperDuelDriver::ReadByte(uint32_t offset) {
  if (offset == 3) return opm_ ? opm_->Read(1) : opll_->Read(1);
  if (offset == 5) return oki_->ReadStatus();
  return 0;
}

void HyperDuelDriver::WriteByte(uint32_t offset, uint8_t value) {
  if (offset == 1 || offset == 3) {
    // Offset 1 becomes register 0, the address, and offset 3 becomes register 1, the data.
    if (opm_) opm_->Write((offset >> 1) & 1, value);
    else opll_->Write((offset >> 1) & 1, value);
  } else if (offset == 5) {
    oki_->Write(0, value);
  }
}

uint32_t HyperDuelDriver::Read8(uint32_t address) {
  if (!instance_) return 0;
  // Cut to the 68000's 24 address bits first, so 0x400003 on Hyper Duel becomes offset 3.
  return instance_->ReadByte((address & 0xFFFFFF) - kBoards[instance_->variant_].handlers);
}

// The chips sit on odd bytes, so a word read at base + 2 gives the FM status in the low byte and 0
// above it.
uint32_t HyperDuelDriver::Read16(uint32_t address) { return Read8(address) << 8 | Read8(address + 1); }

void HyperDuelDriver::Write8(uint32_t address, uint32_t value) {
  if (!instance_) return;
  instance_->WriteByte((address & 0xFFFFFF) - kBoards[instance_->variant_].handlers, static_cast<uint8_t>(value));
}

void HyperDuelDriver::Write16(uint32_t address, uint32_t value) {
  // The high byte falls on an even offset, which WriteByte ignores: 0x1234 written to base + 4
  // sends 0x34 to the MSM6295.
  Write8(address, value >> 8);
  Write8(address + 1, value);
}

int HyperDuelDriver::AcknowledgeMagicalError(int line) {
  if (instance_ && line == kSoundLine) instance_->cpu_.SetLine(kSoundLine, CPU_LINE_CLEAR);
  return M68K_INT_ACK_AUTOVECTOR;
}

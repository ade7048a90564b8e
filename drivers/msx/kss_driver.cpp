/*
 * Plays a KSS file by running its Z80 code in a 64 KB RAM and passing port and memory writes to
 * emulated sound chips. Open loads the file, copies its banks, creates the chips and maps memory.
 * Play rebuilds the RAM, runs the init routine until it falls into the idle loop and installs the
 * NMI stub. Update then runs the CPU while the tick timer raises the NMI. The flag idle_ links the
 * two: the loop's port read sets it, the tick clears it.
 */
#include "drivers/msx/kss_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "archive/raw_file.h"
#include "archive/unzip.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/k051649.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym2413.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "msx";
constexpr const char* kSubtypes[] = {"kss"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "kss",
     {"MSX (KSS format)", "SEGA MASTER SYSTEM (KSS format)", "SEGA GAME GEAR (KSS format)"},
     {{"code", "KSS data"}},
     {{"psg_mix", 72, "AY-3-8910 mixing level"},
      {"dcsg_mix", 144, "SN76496 mixing level"},
      {"fmpac_mix", 640, "FMPAC mixing level"},
      {"fmunit_mix", 640, "FMUNIT mixing level"},
      {"msxa_mix", 288, "MSX AUDIO mixing level"},
      {"scc_mix", 144, "051649 mixing level"},
      {"use_classic_ssg", 1, "if 1,use classic's AY-3-8910 sound engine"}}},
    {},
};

// RAM 0x0000-0x000F: RET, then the PSG write (register A, value E) at
// 0x0001 and the PSG read (register A) at 0x0009.
constexpr uint8_t kPsgRoutines[16] = {0xC9, 0xD3, 0xA0, 0xF5, 0x7B, 0xD3, 0xA1, 0xF1,
                                      0xC9, 0xD3, 0xA0, 0xDB, 0xA2, 0xC9, 0xC9, 0xC9};
// WRTPSG and RDPSG at 0x0093 jump to them.
constexpr uint16_t kWrtPsg = 0x0093;
constexpr uint8_t kPsgJumps[6] = {0xC3, 0x01, 0x00, 0xC3, 0x09, 0x00};
// 0xF377: the word 0xF379 (the init routine's return address), then the
// idle loop IN A,(0F4h) / JR 0F379h.
constexpr uint8_t kIdle[9] = {0x79, 0xF3, 0xDB, 0xF4, 0x18, 0xFC, 0x00, 0x00, 0x00};
// Writes here are dropped: the idle loop stays as written.
constexpr uint16_t kGuardFirst = 0xF379;
// The word at 0xF377 stays writable: once init has returned through it, SP is 0xF379 and the NMI
// pushes its return address there.
constexpr uint16_t kGuardLast = 0xF37C;
constexpr uint16_t kNmiEntry = 0x0066;

// The SCC's register windows in the bank area.
constexpr uint16_t kSccFirst = 0x9800, kSccLast = 0x989F;
constexpr uint16_t kSccPlusFirst = 0xB800, kSccPlusLast = 0xB8BF;
// The 8 KB bank registers and their windows.
constexpr uint16_t kBank8Low = 0x9000, kBank8High = 0xB000;
constexpr uint8_t kBank16Port = 0xFE;

// Null when the allocation fails, so callers test the pointer; the trailing () is what clears the
// bytes.
std::unique_ptr<uint8_t[]> Zeroed(size_t size) { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]()); }

// The file's name without its folder and extension.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

}  // namespace

// ---- Factory ---------------------------------------------------------------------

SS_BOARD_FACTORY(KssDriver, kTag, kSubtypes, kRecords);

KssDriver::KssDriver()
    : ssBoardDriver(0.0), ram_(Zeroed(kRamSize)), file_(Zeroed(kFileSize)), adpcm_(Zeroed(kAdpcmSize)) {
  tick_timer_ = Own(new ssTimer(kTickTimerId));
  slice_timer_ = Own(new ssTimer(kSliceTimerId));
  ssBoardArmTimer(*tick_timer_, 1.0 / 60.0);
}

KssDriver::~KssDriver() {
  if (instance_ == this) instance_ = nullptr;
}

// ---- Open ------------------------------------------------------------------------

bool KssDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (!ram_ || !file_ || !adpcm_) {
    SetError(kErrorMemory, std::string());
    return false;
  }
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("KSS");
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
  }
  // Without an ssDriverConfig nothing is loaded and the parse below fails, leaving the defaults:
  // 60 Hz ticks, no banks, an AY-3-8910 and the SCC.
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (entry && !LoadFile(entry)) return false;

  // Two output samples per period: at 48000 Hz about 41.7 microseconds, or 149 Z80 cycles. OnTimer
  // ignores this id.
  ssBoardArmTimer(*slice_timer_, 2.0 / task.GetSettings().effective_sampling_rate());
  KssHeader::Parse(file_.get(), file_size_, header_);
  // 50 Hz needs both the KSSX magic and flag bit 6; a KSCC file with that bit still ticks at 60
  // Hz.
  ssBoardArmTimer(*tick_timer_, header_.TickSeconds());
  if (header_.bank_count) {
    // Sized by what the header claims, not by what the file holds, so banks cut short by the
    // file's end read as zeros.
    banks_ = Zeroed(header_.BankBytes());
    if (!banks_) {
      SetError(kErrorMemory, std::string());
      return false;
    }
    header_.PlaceBanks(banks_.get(), file_.get(), file_size_);
  }
  if (entry && entry->IsFile()) AddSongTitles(entry);
  MakeChips(config);

  started_ = false;
  idle_ = false;
  cpu_.Init(&z80_info, &KssDriver::AcknowledgeIrq);
  opened_ = true;
  cpumem_set_bus16_be();
  MapMemory();
  cpu_.Reset();
  return true;
}

bool KssDriver::LoadFile(ssDriverConfig* entry) {
  if (!entry->IsFile()) return LoadFromArchive(entry);
  const std::string& path = entry->archive;
  entry->name = "[KSS] " + BaseName(path);
  ssRawFile file;
  if (!file.Open(path)) {
    SetError(kErrorFileOpen, path);
    return false;
  }
  // A file past the buffer is none this player takes.
  const int32_t size = file.GetSize();
  if (size > int32_t(kFileSize)) {
    SetError(kErrorInvalidFormat, path);
    return false;
  }
  const int32_t got = file.Read(file_.get(), kFileSize, -1, 0);
  file.Close();
  if (got < 0) {
    SetError(kErrorFileRead, path);
    return false;
  }
  file_size_ = static_cast<size_t>(got);
  KssHeader header;
  if (!KssHeader::Parse(file_.get(), file_size_, header)) {
    SetError(kErrorInvalidFormat, path);
    return false;
  }
  return true;
}

bool KssDriver::LoadFromArchive(ssDriverConfig* entry) {
  ssUnZip zip;
  if (!zip.Open(entry->archive)) {
    SetError(kErrorArchiveOpen, entry->archive);
    return false;
  }
  for (const ssRomEntry& item : entry->roms) {
    if (item.type != "code") continue;
    const int32_t size = zip.GetFileSize(item.file, 0);
    if (size < 0) {
      SetError(kErrorArchiveNotFound, item.file);
      return false;
    }
    if (size > int32_t(kFileSize)) {
      SetError(kErrorInvalidFormat, item.file);
      return false;
    }
    // Cleared for each entry, so of several "code" entries the last one stands alone, without the
    // tail of a longer one before it.
    std::memset(file_.get(), 0, kFileSize);
    const int32_t got = zip.ReadFile(item.file, file_.get(), kFileSize, size, 0);
    if (got < 0 || got != size) {
      SetError(kErrorArchiveNotFound, item.file);
      return false;
    }
    file_size_ = static_cast<size_t>(got);
    KssHeader header;
    if (!KssHeader::Parse(file_.get(), file_size_, header)) {
      SetError(kErrorInvalidFormat, item.file);
      return false;
    }
  }
  zip.Close();
  return true;
}

// Both ends are included, and a last song below the first adds nothing. The int counter lets a
// last song of 0xFFFF end the loop.
void KssDriver::AddSongTitles(ssDriverConfig* entry) const {
  const int first = header_.has_song_range ? header_.first_song : 0;
  const int last = header_.has_song_range ? header_.last_song : 255;
  char name[24];
  for (int code = first; code <= last; ++code) {
    std::snprintf(name, sizeof(name), "SOUND CODE %02x", code);
    entry->AddTitle(code, name);
  }
}

// Needs header_ parsed. Flags 0x00 give the AY-3-8910 and the SCC; 0x03 gives the SN76489 and the
// YM2413, because bit 1 picks Sega and rules out the SCC. The default levels repeat those in
// kRecords.
void KssDriver::MakeChips(ssIfDriverConfig* config) {
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 72);
  const int dcsg_mix = ssBoardOptionOr(config, "dcsg_mix", 144);
  const int fmpac_mix = ssBoardOptionOr(config, "fmpac_mix", 640);
  const int fmunit_mix = ssBoardOptionOr(config, "fmunit_mix", 640);
  const int msxa_mix = ssBoardOptionOr(config, "msxa_mix", 288);
  const int scc_mix = ssBoardOptionOr(config, "scc_mix", 144);
  const int use_classic_ssg = ssBoardOptionOr(config, "use_classic_ssg", 1);

  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  auto add = [&task, info](ssSoundChip* chip, int level, const char* name) {
    chip->SetVolume(0, 0, level);
    task.AddChip(chip);
    if (info) info->AddChipName(name);
  };
  const uint8_t flags = header_.flags;
  if (header_.IsSega()) {
    dcsg_ = Own(new ssSN76496(flags & KssHeader::kFlagGameGear ? ssSN76496::kSegaPsgGameGear
                                                           : ssSN76496::kSegaPsgMasterSystem));
    dcsg_->Init(kSegaClock, task.GetSettings().effective_sampling_rate());
    add(dcsg_, dcsg_mix, "SN76489");
  } else {
    psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, use_classic_ssg ? SS_ENGINE_CLASSIC : SS_ENGINE_FMSYN, 1, task.GetChipSettings()));
    psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    add(psg_, psg_mix, "AY-3-8910");
    if (flags & KssHeader::kFlagMsxAudio) {
      msx_audio_ = Own(new ssY8950(0, 0, 0x100));
      msx_audio_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), adpcm_.get(), kAdpcmSize);
      add(msx_audio_, msxa_mix, "MSX AUDIO");
    }
  }
  if (header_.HasScc()) {
    scc_ = Own(new ss051649(ss051649::kTypeSCC));
    scc_->Init(kPsgClock, task.GetSettings().effective_sampling_rate());
    add(scc_, scc_mix, "SCC");
  }
  if (flags & KssHeader::kFlagFm) {
    opll_ = Own(ssYM2413::Create(SS_ENGINE_SETTING, task.GetChipSettings()));
    if (header_.IsSega()) {
      opll_->Init(kSegaClock, task.GetSettings().effective_sampling_rate(), false);
      add(opll_, fmunit_mix, "FM UNIT");
    } else {
      opll_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), false);
      add(opll_, fmpac_mix, "FM-PAC");
    }
  }
}

// Fetches and reads see the RAM (or a bank in 0x8000-0xBFFF); writes to the
// bank area and the top of memory go through the handlers.
void KssDriver::MapMemory() {
  uint8_t* ram = ram_.get();
  cpumem_map_rom(0x0000, 0xFFFF, ram);
  cpumem_map_write(0x0000, 0x7FFF, ram);
  cpumem_map_write(0xC000, 0xF2FF, ram + 0xC000);
  cpumem_install_write(0x8000, 0xBFFF, &KssDriver::WriteBankArea);
  cpumem_install_write(0xF300, 0xFFFF, &KssDriver::WriteHighMemory);
  cpumem_finish_map();
  cpumem_set_port_read(&KssDriver::ReadPort);
  cpumem_set_port_write(&KssDriver::WritePort);
}

// ---- Songs -----------------------------------------------------------------------

void KssDriver::WriteBoot() {
  // Each song gets a fresh RAM, since the previous one may have changed its variables or code. The
  // PSG routines go in before the load data, which may overwrite them.
  uint8_t* ram = ram_.get();
  // 0xC9 is RET, so a call to a BIOS entry with no code here returns at once.
  std::memset(ram, 0xC9, 0x4000);
  std::memset(ram + 0x4000, 0, kRamSize - 0x4000);
  std::memcpy(ram, kPsgRoutines, sizeof(kPsgRoutines));
  header_.PlaceLoadData(ram, file_.get(), file_size_);
  // The BIOS entries and the idle loop win over the load data.
  if (!header_.IsSega()) std::memcpy(ram + kWrtPsg, kPsgJumps, sizeof(kPsgJumps));
  std::memcpy(ram + kIdleStack, kIdle, sizeof(kIdle));
}

bool KssDriver::Play(int code) {
  // Init runs inside this call for at most kInitRuns seconds of Z80 time. If it is still busy
  // then, Update carries it on and OnTimer holds the ticks back until it reaches the idle loop.
  Stop();
  if (!opened_) return false;
  WriteBoot();
  cpu_.Reset();
  // The previous song may have left a bank mapped here; init must see the RAM just written.
  cpumem_map_rom(0x8000, 0xBFFF, ram_.get() + 0x8000);
  // The song number goes in the high byte: code 5 gives 0x0500, so A and H are 5 while F and L are
  // 0. Codes above 255 wrap, so 0x105 also gives 5.
  const int af = (code * 256) & 0xFFFF;
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_AF, af);
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_HL, af);
  // SP points at the word 0xF379, so the init routine's final RET pops it and lands in the idle
  // loop.
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_SP, kIdleStack);
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, header_.init_address);
  idle_ = false;
  for (int run = 0; run < kInitRuns && !idle_; ++run) cpu_.Execute(static_cast<int>(kCpuClock));
  // The NMI entry: DI / CALL play / EI / RET into the idle loop.
  const uint8_t nmi[6] = {0xF3, 0xCD, static_cast<uint8_t>(header_.play_address),
                          static_cast<uint8_t>(header_.play_address >> 8), 0xFB, 0xC9};
  // Written after init, so it replaces whatever the load data or init put at 0x0066. No tick can
  // raise the NMI earlier, as started_ is still false. A play address of 0x4003 gives F3 CD 03 40
  // FB C9.
  std::memcpy(ram_.get() + kNmiEntry, nmi, sizeof(nmi));
  started_ = true;
  return true;
}

// Clearing started_ is what halts Update and OnTimer; the CPU and RAM stay as they are.
bool KssDriver::Stop() {
  SilenceChips();
  started_ = false;
  return true;
}

void KssDriver::SilenceChips() {
  // Each byte sets one channel's attenuation to 15, which is off; 0xFF is the noise channel.
  if (dcsg_)
    for (int v : {0x9F, 0xBF, 0xDF, 0xFF}) dcsg_->Write(v);
  if (psg_)
    for (int r = 0; r < 16; ++r) {
      psg_->Write(0, r);
      // In register 7, 0x38 disables noise but leaves tones enabled; the zero volumes in registers
      // 8 to 10 silence them.
      psg_->Write(1, r == 7 ? 0x38 : 0);
    }
  if (scc_) scc_->Reset();
  if (opll_) {
    // The mask is put back after the reset so that muted channels stay muted in the next song.
    const uint64_t mask = opll_->GetMuteMask();
    opll_->CallReset();
    opll_->SetMuteMask(mask);
  }
  if (msx_audio_) {
    // These registers hold the operators' total level, where 0x3F is the greatest attenuation. The
    // ADPCM part is not reached by them, so bit 0 of register 7 resets it below.
    for (int r = 0x40; r <= 0x55; ++r) {
      msx_audio_->Write(0, r);
      msx_audio_->Write(1, 0x3F);
    }
    msx_audio_->Write(0, 0x07);
    msx_audio_->Write(1, 0x01);
  }
}

void KssDriver::Update(double step_seconds, double) {
  if (started_) cpu_.RunFor(step_seconds, kCpuClock);
}

void KssDriver::OnTimer(int id) {
  // A play routine still running at the next tick is not interrupted again.
  if (id != kTickTimerId || !started_ || !idle_) return;
  // Set again by the idle loop's port read. At 60 Hz a play routine that takes 20 ms is still busy
  // at the next tick, 16.7 ms on, so that tick is dropped and the routine starts on every second
  // one.
  idle_ = false;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// ---- Banks -----------------------------------------------------------------------

void KssDriver::SelectBank16(uint8_t value) {
  // With first_bank 4 and bank_count 8, value 6 gives d = 2 and offset 0x8000. A value outside the
  // banks, or a file with 8 KB banks, maps the RAM back in.
  const int d = int(value) - header_.first_bank;
  const uint8_t* at = ram_.get() + 0x8000;
  if (d >= 0 && d < header_.bank_count && banks_ && !header_.bank_8k) at = banks_.get() + size_t(d) * 0x4000;
  cpumem_map_rom(0x8000, 0xBFFF, at);
}

// The two windows, 0x8000 and 0xA000, switch independently. With first_bank 0, value 3 gives
// offset 0x6000; a value outside the banks shows the RAM.
void KssDriver::SelectBank8(uint16_t window, uint8_t value) {
  const int d = int(value) - header_.first_bank;
  const uint8_t* at = ram_.get() + window;
  if (d >= 0 && d < header_.bank_count && banks_) at = banks_.get() + size_t(d) * 0x2000;
  cpumem_map_rom(window, window + 0x1FFF, at);
}

// ---- Functions given to the Z80 --------------------------------------------------

void KssDriver::WriteBankArea(uint32_t address, uint32_t value) {
  KssDriver* d = instance_;
  if (!d) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  if (d->header_.bank_8k && (a == kBank8Low || a == kBank8High)) {
    // Subtracting 0x1000 turns the register into its window: 0x9000 gives 0x8000, 0xB000 gives
    // 0xA000.
    d->SelectBank8(static_cast<uint16_t>(a - 0x1000), v);
    return;
  }
  if (d->scc_ && ((a >= kSccFirst && a <= kSccLast) || (a >= kSccPlusFirst && a <= kSccPlusLast))) {
    d->scc_->Write(a, v);
    return;
  }
  // The write lands in the RAM under a mapped bank, not in the bank, and can be read once the RAM
  // is mapped again.
  d->ram_[a] = v;
}

void KssDriver::WriteHighMemory(uint32_t address, uint32_t value) {
  KssDriver* d = instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  // Without this guard a song that clears high memory would wipe the loop its routines return
  // into.
  if (!d || (a >= kGuardFirst && a <= kGuardLast)) return;
  d->ram_[a] = static_cast<uint8_t>(value);
}

uint8_t KssDriver::ReadPort(uint16_t port) {
  KssDriver* d = instance_;
  if (!d) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p >= 0xA0 && p <= 0xA2) return d->psg_ ? d->psg_->Read() : 0xFF;
  if (p == 0xC0 || p == 0xC1) return d->msx_audio_ ? d->msx_audio_->Read(p) : 0xFF;
  // Ending the slice here spares the cycles the loop would burn and lets Play's init loop see
  // idle_ promptly.
  if (p == kIdlePort) {
    d->idle_ = true;
    d->cpu_.EndSlice();
  }
  return 0xFF;
}

void KssDriver::WritePort(uint16_t port, uint8_t value) {
  KssDriver* d = instance_;
  if (!d) return;
  const uint8_t p = static_cast<uint8_t>(port);
  switch (p) {
    case 0x06:
      if (d->dcsg_) d->dcsg_->WriteStereo(value);
      break;
    case 0x7C:
    case 0x7D:
    case 0xF0:
    case 0xF1:
      if (d->opll_) d->opll_->Write(p, value);
      break;
    case 0x7E:
    case 0x7F:
      if (d->dcsg_) d->dcsg_->Write(value);
      break;
    case 0xA0:
    case 0xA1:
      if (d->psg_) d->psg_->Write(p, value);
      break;
    case 0xC0:
    case 0xC1:
      if (d->msx_audio_) d->msx_audio_->Write(p, value);
      break;
    case kBank16Port:
      d->SelectBank16(value);
      break;
    default:
      break;
  }
  // The latch keeps the last value for every port, including those no chip handles.
  d->ports_[p] = value;
}

int KssDriver::AcknowledgeIrq(int line) {
  KssDriver* d = instance_;
  return d ? d->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF;
}

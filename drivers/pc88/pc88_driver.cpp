/*
 * Runs a title's Z80 music program on one of six machine models and routes its port accesses to
 * that model's sound chips. Open reads the options, loads the files and maps the memory before it
 * builds chips, log, timers and views, which depend on those results. Play and Stop post a request
 * in port cell 0x00, which the program finds by reading that port; its write of a song number to
 * port 0x01 copies the song into RAM. Timer events become requests in pic_, whose answer the Z80
 * gets through Acknowledge. The processor's static handlers reach the driver through instance_.
 */
#include "drivers/pc88/pc88_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "archive/raw_file.h"
#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/option_defaults.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2608.h"
#include "titles/driver_config.h"

namespace {

// ---- Records ---------------------------------------------------------------

#define PC88_COMMON_OPTIONS                                                   \
  {"init_pc", 0, "initial procedure address"},                                \
  {"mdata_addr", 16384, "music data load address"},                           \
  {"mdata_size", 8192, "music data size"},                                    \
  {"mfile_size", 8192, "music data file size"},                               \
  {"mdata_num", 64, "number of music data"},                                  \
  {"vdata_addr", 61440, "voice data load address"},                           \
  {"vdata_size", 1024, "voice data size"},                                    \
  {"vfile_size", 1024, "voice data file size"},                               \
  {"use_pcmx8", 0, "use ADPCM x8bit mode"},                                   \
  {"debug_mem", 0, "memory dump for debug"},                                  \
  {"baseclock", 8, "Z80 execute base clock (MHz)"},                           \
  {"showfm3ex", 0, "Show FM3Extend track"},                                   \
  {"use_ssgpcm", 0, "use SSGPCM"},                                            \
  {"wstimer", 0, "use waveform synthesis update timer"},                      \
  {"use_vrtc", 0, "use VSYNC interrupt 1:15KHz 2:24KHz"},                     \
  {"use_gvram", 0, "use GVRAM bank select"},                                  \
  {"use_n88rom", 0, "use N88ROM (N88.ROM or PC88.ROM)"}

// Expands to several initialisers in a row, so a record can add its own after it, as the opna
// record does with "adpcm".
#define PC88_FILES                                                            \
  {"code", "main memory"}, {"bgm", "BGM data", {"offset means BGM number"}},  \
  {"voice", "FM voice data", {"offset means voice file number"}}

// The SSG level is a parameter because the records differ in it: -1 for pc80sr and -2 for the two
// pc88 records that use this macro.
#define PC88_OPN_OPTIONS(ssg)                                                 \
  {"use_rtc", 0, "use 1/600s interrupt"},                                     \
  {"opn_mix", 256, "YM2203(TOTAL) mixing level"},                             \
  {"fm_mix", 0, "YM2203(FM) mixing level"},                                   \
  {"ssg_mix", ssg, "YM2203(SSG) mixing level"}

// Both names given to the registry share this table, so the first string of a record tells which
// of them it belongs to. The empty record closes it.
const ssDriverTypeRecord kRecords[] = {
    {"pc88", "opna", {"NEC PC-8801FA (YM2608)"}, {PC88_FILES, {"adpcm", "ADPCM data"}},
     {PC88_COMMON_OPTIONS, {"use_rtc", 0, "use 1/600s interrupt"}, {"opna_mix", 256, "YM2608(TOTAL) mixing level"},
      {"fm_mix", 0, "YM2608(FM) mixing level"}, {"ssg_mix", -2, "YM2608(SSG) mixing level"},
      {"rhy_mix", 0, "YM2608(Rhythm) mixing level"}, {"adpcm_mix", 0, "YM2608(ADPCM) mixing level"}}},
    {"pc88", "opn", {"NEC PC-8801mkIISR (YM2203)"}, {PC88_FILES}, {PC88_COMMON_OPTIONS, PC88_OPN_OPTIONS(-2)}},
    {"pc80sr", "opn", {"NEC PC-8001mkIISR (YM2203)"}, {PC88_FILES}, {PC88_COMMON_OPTIONS, PC88_OPN_OPTIONS(-1)}},
    {"pc88", "8801-10", {"NEC PC-8801 Series with PC-8801-10 (Music Generator Board)"}, {PC88_FILES},
     {PC88_COMMON_OPTIONS, {"classic_psg", 1, "use classic's AY-3-8910 sound engine"},
      {"psg1_mix", 100, "AY-3-8910[1] mixing level"}, {"psg2_mix", 100, "AY-3-8910[2] mixing level"}}},
    {"pc88", "8801-11", {"NEC PC-8801 Series with PC-8801-11 (Sound Board)"}, {PC88_FILES},
     {PC88_COMMON_OPTIONS, PC88_OPN_OPTIONS(-2)}},
    {"pc88", "hibiki", {"NEC PC-8801 Series with HIBIKI (HAL Laboratory)"}, {PC88_FILES},
     {PC88_COMMON_OPTIONS, {"opm_mix", 256, "YM2151 mixing level"}}},
    {},
};

#undef PC88_COMMON_OPTIONS
#undef PC88_FILES
#undef PC88_OPN_OPTIONS

// ---- Models ----------------------------------------------------------------

struct ModelRow {
  // family and subtype form the key that ModelOf compares.
  const char* family;
  const char* subtype;
  // board and chip are display text that Open hands to the driver info.
  const char* board;
  const char* chip;
};
// A row's index is the model number kept in model_, so the order of the rows must match the
// constants it is compared with, such as kFA and kPc80SR.
constexpr ModelRow kModels[] = {
    {"pc88", "opna", "PC-8801FA", "YM2608"},       {"pc88", "opn", "PC-8801mkIISR", "YM2203"},
    {"pc80sr", "opn", "PC-8001mkIISR", "YM2203"},  {"pc88", "8801-10", "PC-8801", "PC-8801-10"},
    {"pc88", "8801-11", "PC-8801", "PC-8801-11"}, {"pc88", "hibiki", "PC-8801", "HIBIKI"},
};

// The YM2203 clock is half of this one and the AY-3-8910 clock a quarter.
constexpr uint32_t kOpnaClock = 7987200;
// This copy goes to the log; the chip itself is clocked by the constant of the same value in
// pc88_common.cpp, so the two must change together.
constexpr uint32_t kOpnClock = 3993600;
constexpr uint32_t kPsgClock = 1996800;
constexpr uint32_t kOpmClock = 4000000;
constexpr uint32_t kViewSize = 4096;
// The window is 1 KB, which the 0x3FF mask in WindowRead and WindowWrite depends on.
constexpr uint16_t kWindowStart = 0x8000, kWindowEnd = 0x83FF;
constexpr uint16_t kModelDigit = 0x79D7;  // the BASIC's model character
// The largest song or voice area the options may ask for.
constexpr size_t kAreaLimit = size_t(64) << 20;

}  // namespace

// Values needed while Open runs. Options that are read later, from port writes or FinishStart, are
// kept in members instead.
struct PC88Driver::Options {
  int use_rtc, use_vrtc, wstimer, use_ssgpcm, debug_mem, baseclock;
  int opna_type, opna_mix, fm_mix, ssg_mix, rhy_mix, adpcm_mix;
  int opn_type, opn_mix, showfm3ex, classic_psg, opm_mix, psg1_mix, psg2_mix;
  int gain_2203, gain_2608, gain_rhythm, gain_2151;
};

// The subtype alone is ambiguous: "opn" is row 1 for pc88 and row 2 for pc80sr. The match is
// exact, and a null string or unknown pair gives -1.
int PC88Driver::ModelOf(const char* family, const char* subtype) {
  if (!family || !subtype) return -1;
  for (int m = 0; m < int(std::size(kModels)); ++m)
    if (std::strcmp(kModels[m].family, family) == 0 && std::strcmp(kModels[m].subtype, subtype) == 0) return m;
  return -1;
}

void PC88Driver::Register(ssDriverRegistry& registry) {
  registry.Register("pc80sr", &PC88Driver::Create, kRecords);
  registry.Register("pc88", &PC88Driver::Create, kRecords);
}

ssSoundDriver* PC88Driver::Create(ssIfDriverConfig* config) {
  static constexpr const char* kPc88[] = {"opna", "opn", "8801-10", "8801-11", "hibiki"};
  static constexpr const char* kPc80[] = {"opn"};
  int model = -1;
  if (ssBoardMatchSubtype(config, "pc80sr", kPc80, std::size(kPc80)) == 0) {
    model = kPc80SR;
  } else {
    const int i = ssBoardMatchSubtype(config, "pc88", kPc88, std::size(kPc88));
    // The index found is a place in kPc88, not a model number: "8801-10" is entry 2 there but row
    // 3 of kModels, hence the second lookup.
    if (i >= 0) model = ModelOf("pc88", kPc88[i]);
  }
  if (model < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new PC88Driver(model); });
}

PC88Driver::PC88Driver(int model)
    : ssBoardDriver(0.0),
      model_(model),
      ram_(new uint8_t[pc88::kRamSize]()),
      planes_(new uint8_t[3 * kPlaneSize]()),
      rom_(new uint8_t[kRomSize]()),
      adpcm_ram_(new uint8_t[kAdpcmSize]()),
      adpcm_image_(new uint8_t[kAdpcmSize]()) {
  instance_ = this;
  song_view_ = new ssMemoryDump(kViewSize);
  debug_view_ = new ssMemoryDump(kViewSize);
  port_view_ = new ssMemoryDump(256);
  // The cells start at 0, which would read as keys held down.
  ports_.ReleaseKeys();
  if (model != kPc80SR) {
    ports_[0x32] = 0x10;
    ports_[0x70] = 0x80;
    // Window 0x80 x 256 = 0x8000, so the text window first shows the RAM that lies at its own
    // address.
    window_ = 0x80;
  } else {
    ports_[0x33] = 0;
  }
}

PC88Driver::~PC88Driver() {
  if (log_) log_->Close();
  delete log_;
  delete opn_;
  delete opna_;
  delete opm_;
  delete psg_[0];
  delete psg_[1];
  delete clock_timer_;
  delete retrace_timer_;
  delete fine_timer_;
  delete song_view_;
  delete debug_view_;
  delete port_view_;
  // The test leaves the pointer alone if another driver has taken it. Once it is null, the static
  // handlers return fixed values instead of touching a deleted object.
  if (instance_ == this) instance_ = nullptr;
}

// ---- Open ------------------------------------------------------------------

bool PC88Driver::ReadOptions(ssIfDriverConfig* config, Options& o) {
  const ssSettings& s = ssSoundTask::GetInstance().GetSettings();
  auto opt = [config](const char* name, int def) { return pc88::Option(config, name, def); };
  const bool opna = model_ == kFA, opn = model_ == kSR || model_ == kPc80SR || model_ == kBoard11;
  // The chip options of the model's own sound hardware only, as its record
  // lists them.
  o = Options{};
  o.classic_psg = 1;
  o.opna_mix = o.opn_mix = o.opm_mix = 256;
  if (opna || opn) {
    o.use_rtc = opt("use_rtc", 0);
    o.fm_mix = opt("fm_mix", 0);
    o.ssg_mix = opt("ssg_mix", opna ? -4 : model_ == kPc80SR ? -2 : -3);
  }
  if (opna) {
    o.opna_type = opt("opna_type", SS_ENGINE_SETTING);
    o.opna_mix = opt("opna_mix", 256);
    o.rhy_mix = opt("rhy_mix", 0);
    o.adpcm_mix = opt("adpcm_mix", 0);
    o.gain_2608 = opt("romeo_ym2608_gain_fm", s.romeo_ym2608_gain_fm);
    o.gain_rhythm = opt("romeo_ym2608_gain_rhythm", s.romeo_ym2608_gain_rhythm);
  }
  if (opn) {
    o.opn_type = opt("opn_type", SS_ENGINE_SETTING);
    o.opn_mix = opt("opn_mix", 256);
    o.gain_2203 = opt("romeo_ym2203_gain_fm", s.romeo_ym2203_gain_fm);
  }
  if (model_ == kBoard10) {
    o.classic_psg = opt("classic_psg", 1);
    // classic_psg has to be read first, because it picks the default level of both chips: 100 with
    // the classic engine, 239 without.
    o.psg1_mix = opt("psg1_mix", o.classic_psg ? 100 : 239);
    o.psg2_mix = opt("psg2_mix", o.classic_psg ? 100 : 239);
  }
  if (model_ == kHibiki) {
    o.opm_mix = opt("opm_mix", 256);
    o.gain_2151 = opt("romeo_ym2151_gain_fm", s.romeo_ym2151_gain_fm);
  }
  o.use_vrtc = opt("use_vrtc", 0);
  o.wstimer = opt("wstimer", 0);
  o.use_ssgpcm = opt("use_ssgpcm", 0);
  o.debug_mem = opt("debug_mem", 0);
  o.showfm3ex = opt("showfm3ex", 0);
  // These three outlive the Options record: WritePort tests the bank and ROM switches while the
  // program runs, and FinishStart passes the ADPCM mode to the real chip.
  use_pcmx8_ = opt("use_pcmx8", 0);
  use_gvram_ = opt("use_gvram", 0);
  use_n88rom_ = opt("use_n88rom", 0);
  // The options stay signed until they are tested; cast at once, a size of -1 would turn into
  // 4294967295.
  const int mdata_addr = opt("mdata_addr", 0x4000);
  const int mdata_size = opt("mdata_size", 8192);
  const int mfile_size = opt("mfile_size", 8192);
  const int mdata_num = opt("mdata_num", 64);
  const int vdata_addr = opt("vdata_addr", 0xF000);
  const int vdata_size = opt("vdata_size", 1024);
  const int vfile_size = opt("vfile_size", 1024);
  init_pc_ = static_cast<uint16_t>(opt("init_pc", 0));
  // Only the low five bits of baseclock count (40 runs at 8 units). A value
  // whose five bits are 0 gives the Z80 no clock at all, and a negative one
  // would run at whatever its two's complement leaves: both are refused.
  const int baseclock = opt("baseclock", 8);
  // A positive value can fail as well: 32 and 64 have no low bits set. 33 passes with a warning
  // and runs as 1.
  if (baseclock <= 0 || (baseclock & 0x1F) == 0) {
    SetError(kErrorText, ssOptionRangeText("baseclock", baseclock, 1, 31));
    return false;
  }
  if (baseclock > 31) AddWarning(kErrorText, ssOptionClampText("baseclock", baseclock, 1, 31, baseclock & 0x1F));
  o.baseclock = baseclock;

  // The areas are products of signed options: a negative size or count, or
  // an area beyond the limit, is refused.
  if (mdata_size < 0 || mfile_size < 0 || mdata_num < 0 || vdata_size < 0 || vfile_size < 0) {
    SetError(kErrorText, "Invalid option: a negative mdata_size, mfile_size, mdata_num, vdata_size or vfile_size");
    return false;
  }
  // Addresses are cut to 16 bits rather than refused, so 0x14000 becomes 0x4000. The sizes below
  // were tested for negatives, so their casts keep the value.
  mdata_addr_ = static_cast<uint16_t>(mdata_addr);
  vdata_addr_ = static_cast<uint16_t>(vdata_addr);
  mdata_size_ = uint32_t(mdata_size);
  mfile_size_ = uint32_t(mfile_size);
  mdata_num_ = uint32_t(mdata_num);
  vdata_size_ = uint32_t(vdata_size);
  vfile_size_ = uint32_t(vfile_size);
  // A copy reads min(data size, 64 KB) bytes after its slot's start.
  const size_t song_tail = std::min<size_t>(mdata_size_, pc88::kRamSize);
  const size_t voice_tail = std::min<size_t>(vdata_size_, pc88::kRamSize);
  // The voices get as many slots as the songs because RequestSong pairs voice n with song n.
  if (!songs_.Allocate(mdata_num_, mfile_size_, song_tail, kAreaLimit) ||
      !voices_.Allocate(mdata_num_, vfile_size_, voice_tail, kAreaLimit)) {
    SetError(kErrorText, "Invalid option: mfile_size x mdata_num or vfile_size x mdata_num is too large");
    return false;
  }
  return true;
}

bool PC88Driver::LoadItems(ssIfDriverConfig* config) {
  bool opened = false;
  std::string missing;
  // An item whose offset (an address, or a song's or voice's number) lies
  // past its area reads nothing, and the warnings say so.
  ssBoardLoadReport report(*this);
  auto inside = [&](const ssRomEntry& item, uint32_t offset, uint32_t limit) {
    if (offset < limit) return true;
    report.NoteOutside(item, item.type, item.type == "code");
    return false;
  };
  // An offset outside its area leaves `got` at 0 and the walk goes on. A negative count ends it
  // and makes Open fail with the name of that file.
  const int32_t result = pc88::ForEachItem(config, opened, [&](ssUnZip& zip, const ssRomEntry& item) -> int32_t {
    // Without an archive the first item ends the walk. The test of `opened` after it comes first,
    // so the error names the archive list and not a file.
    if (!opened) return -1;
    const uint32_t offset = static_cast<uint32_t>(item.offset);
    int32_t got = 0;
    if (item.type == "code") {
      if (inside(item, offset, pc88::kRamSize)) got = pc88::LoadToRam(zip, item.file, ram_.get(), offset, pc88::kRamSize);
    } else if (item.type == "bgm") {
      if (inside(item, offset, mdata_num_)) got = songs_.Load(zip, item.file, offset);
    } else if (item.type == "voice") {
      if (inside(item, offset, mdata_num_)) got = voices_.Load(zip, item.file, offset);
    } else if (item.type == "adpcm" && model_ == kFA) {  // only the YM2608 has sample memory
      if (inside(item, offset, kAdpcmSize))
        got = zip.ReadFile(item.file, adpcm_image_.get() + offset, kAdpcmSize - offset, 0, 0);
      adpcm_loaded_ = true;
    } else if (item.type == "binary") {
      // For this type item.file is the hexadecimal text itself, not the name of a member. Items
      // are applied in order, so a patch must be listed after the file it changes.
      pc88::StoreBinaryText(ram_.get(), offset, item.file);
    }
    if (got < 0) missing = item.file;
    return got;
  });
  if (!opened) {
    SetError(kErrorArchiveOpen, pc88::ArchiveList(config));
    return false;
  }
  if (result < 0) {
    SetError(kErrorArchiveNotFound, missing);
    return false;
  }
  // The chip works on adpcm_ram_, while the image stays as loaded for the upload in FinishStart.
  std::memcpy(adpcm_ram_.get(), adpcm_image_.get(), kAdpcmSize);
  return true;
}

bool PC88Driver::LoadBasicRom() {
  if (!use_n88rom_) return true;
  ssRawFile file;
  const char* name = "N88.ROM";
  // The second name is assigned only when the first file did not open, so the warning below names
  // the file that was read. A missing ROM fails Open; a short read goes to the warning and Open
  // continues.
  if (!file.Open(name) && !file.Open(name = "PC88.ROM")) {
    SetError(kErrorFileOpen, "N88.ROM");
    return false;
  }
  ssBoardWarnMember(*this, ssRomEntry{"rom", 0, 0, name}, file.Read(rom_.get(), kRomSize, int32_t(kRomSize), 0),
                    kRomSize);
  return true;
}

void PC88Driver::InitCpu() {
  cpu_.Init(&z80_info, &PC88Driver::Acknowledge);
  cpumem_set_bus16_be();
  uint8_t* ram = ram_.get();
  // Fetches see plain RAM over the full 64 KB. At 0x8000-0x83FF data reads and writes go through
  // the window handlers instead, so code placed there runs from its own address whatever window_
  // holds.
  cpumem_map_fetch(0x0000, 0xFFFF, ram);
  cpumem_map_ram(0x0000, 0x7FFF, ram);
  cpumem_install_read(kWindowStart, kWindowEnd, &PC88Driver::WindowRead);
  cpumem_install_write(kWindowStart, kWindowEnd, &PC88Driver::WindowWrite);
  // The pointer is that of the region's first byte, so it carries the same offset as the address.
  cpumem_map_ram(0x8400, 0xFFFF, ram + 0x8400);
  cpumem_finish_map();
  cpumem_set_port_read(&PC88Driver::PortRead);
  cpumem_set_port_write(&PC88Driver::PortWrite);
  cpu_.Reset();
  // Reset puts the program counter at 0, so the title's start address has to be set after it.
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, init_pc_);
  opened_ = true;
}

void PC88Driver::CreateChips(const Options& o) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  // One case runs per model and the other chip pointers stay null; WriteChip and ReadChip use that
  // to tell which ports have a chip behind them.
  switch (model_) {
    case kFA:
      opna_ = ssYM2608::Create(kTimerA, kTimerB, 1, true, o.showfm3ex != 0, o.opna_type, task.GetChipSettings(), ssYM2608::kYM2608);
      // The chip is given the sample memory and the loaded flag here, so LoadItems must have run.
      opna_->Init(kOpnaClock, task.GetSettings().effective_sampling_rate(), adpcm_ram_.get(), kAdpcmSize, adpcm_loaded_, use_pcmx8_ != 0);
      opna_->SetVolume(0, 0, o.opna_mix);
      opna_->SetPartVolume(0, o.fm_mix);
      opna_->SetPartVolume(1, o.ssg_mix);
      opna_->SetPartVolume(2, o.rhy_mix);
      opna_->SetPartVolume(3, o.adpcm_mix);
      opna_->SetRealChipFmGain(o.gain_2608);
      opna_->SetRealChipRhythmGain(o.gain_rhythm);
      // The chip reports the end of its interrupt through OnTimer as kIrqRelease, which lets
      // SetSoundMask know whether the request line is still active.
      opna_->SetIrqTarget(this, kIrqRelease);
      task.AddChip(opna_);
      break;
    case kSR:
    case kPc80SR:
    case kBoard11:
      opn_ = ssYM2203::Create(kTimerA, kTimerB, 1, true, o.showfm3ex != 0, o.opn_type, task.GetChipSettings());
      pc88::StartOpn(opn_, o.opn_mix, o.fm_mix, o.ssg_mix, o.gain_2203);
      opn_->SetIrqTarget(this, kIrqRelease);
      break;
    case kBoard10:
      for (int i = 0; i < 2; ++i) {
        psg_[i] = ssAY8910::Create(ssAY8910::kAY8910, o.classic_psg ? SS_ENGINE_CLASSIC : SS_ENGINE_FMSYN, i + 1, task.GetChipSettings());
        psg_[i]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
        psg_[i]->SetVolume(0, 0, i == 0 ? o.psg1_mix : o.psg2_mix);
        // The two chips get mirrored pan values, which puts them on opposite sides.
        if (i == 0)
          psg_[i]->SetPan(0, 100, 0, 100, 0, 100);
        else
          psg_[i]->SetPan(100, 0, 100, 0, 100, 0);
        task.AddChip(psg_[i]);
      }
      break;
    case kHibiki:
      opm_ = ssYM2151::Create(0, 0, 1, SS_ENGINE_SETTING, task.GetChipSettings());
      opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
      opm_->SetVolume(0, 0, o.opm_mix);
      opm_->SetRealChipFmGain(o.gain_2151);
      task.AddChip(opm_);
      break;
    default: break;
  }
}

void PC88Driver::CreateLog(ssIfDriverConfig* config) {
  // log_ stays null when logging is off, so its users test it first.
  if (!ssSoundTask::GetInstance().GetSettings().s98enable) return;
  log_ = new S98Writer(kS98Id, 10, 1000);
  switch (model_) {
    case kSR:
    case kPc80SR:
    case kBoard11: log_->AddDevice(S98Writer::kYM2203, int32_t(kOpnClock), 0, 0); break;
    case kBoard10:
      // The chip is added twice because a log device takes two ports: the first answers to log
      // port 0 and the second to 2, the numbers WriteChip uses.
      log_->AddDevice(S98Writer::kAY38910, int32_t(kPsgClock), 0, 0);
      log_->AddDevice(S98Writer::kAY38910, int32_t(kPsgClock), 0, 0);
      break;
    case kHibiki: log_->AddDevice(S98Writer::kYM2151, int32_t(kOpmClock), 0, 0); break;
    default: break;  // the writer's own default: a YM2608 at 7,987,200 Hz
  }
  log_->Open(pc88::ArchiveList(config));
}

void PC88Driver::CreateTimers(const Options& o) {
  // The PC-8801-10 and HIBIKI models get this clock without asking. use_rtc stays 0 for them, as
  // ReadOptions reads it for the YM2203 and YM2608 models.
  if (model_ == kBoard10 || model_ == kHibiki || o.use_rtc) {
    clock_timer_ = new ssTimer(kClockId);
    ssBoardArmTimer(*clock_timer_, 1.0 / 600.0);
  }
  if (o.use_vrtc) {
    retrace_timer_ = new ssTimer(kRetraceId);
    // A value of 1 gives a period of about 16.0 ms; other non-zero values give about 18.0 ms.
    ssBoardArmTimer(*retrace_timer_, o.use_vrtc == 1 ? 1.0 / 62.42 : 1.0 / 55.42);
  }
  const int rate = ssSoundTask::GetInstance().GetSettings().effective_sampling_rate();
  // use_ssgpcm wins over wstimer and counts output samples: 2 at 48000 Hz gives 2 / 48000 s, about
  // 42 microseconds. OnTimer takes no action for this timer's id.
  double fine = 0;
  if (o.use_ssgpcm > 0)
    fine = double(o.use_ssgpcm) / rate;
  else if (o.wstimer)
    fine = 1.0 / 3000.0;
  if (fine > 0) {
    fine_timer_ = new ssTimer(kFineId);
    ssBoardArmTimer(*fine_timer_, fine);
  }
}

void PC88Driver::CreateViews(const Options& o) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  auto show = [this](ssMemoryDump* view, uint32_t address) {
    address &= 0xFFFF;  // the start stays inside the RAM
    // A view near the top is shortened: from 0xF800 it gets 0x800 bytes instead of 0x1000.
    view->SetMemory(ram_.get() + address, std::min<uint32_t>(kViewSize, pc88::kRamSize - address));
  };
  show(song_view_, mdata_addr_);
  show(debug_view_, static_cast<uint32_t>(o.debug_mem));
  port_view_->SetMemory(ports_.cell, 256);
  task.AddChip(song_view_);
  task.AddChip(debug_view_);
  task.AddChip(port_view_);
}

bool PC88Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle(kModels[model_].board);
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->AddChipName(kModels[model_].chip);
  }
  // Written before the files are loaded, so a title whose own image covers this address has the
  // last word.
  if (model_ == kSR) ram_[kModelDigit] = '4';
  if (model_ == kFA) ram_[kModelDigit] = '9';
  Options o{};
  if (!ReadOptions(config, o)) return false;
  // Must be cleared before LoadItems, which sets it when the title lists ADPCM data.
  adpcm_loaded_ = false;
  if (!LoadItems(config) || !LoadBasicRom()) return false;

  InitCpu();
  pic_.Reset();
  // These go through WritePort so that the controller and the port cells agree. pic_ is reset
  // first, or the level and enable values would be lost.
  WritePort(0xE4, 7);
  WritePort(0xE6, 2);
  // No handler takes port 0x6E, so the value just waits in its cell for the program to read.
  WritePort(0x6E, o.baseclock >= 8 ? 0x7F : 0xFF);
  // Only the low five bits of baseclock count (baseclock 40 runs at 8 units).
  clock_ = (o.baseclock & 0x1F) * kClockUnit;

  CreateChips(o);
  CreateLog(config);
  CreateTimers(o);
  CreateViews(o);
  return true;
}

bool PC88Driver::FinishStart() {
  // The real chip gets its samples before the program runs for the first time.
  if (model_ == kFA && adpcm_loaded_ && opna_) opna_->UploadAdpcmToRealChip(adpcm_image_.get(), kAdpcmSize, use_pcmx8_ != 0, ssSoundTask::GetInstance());
  auto guard = LockGuard();
  // A short first run lets the program begin its start-up code before Update is called.
  cpu_.Execute(1000);
  return true;
}

// ---- Running ---------------------------------------------------------------

void PC88Driver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, clock_);
}

void PC88Driver::OnTimer(int id) {
  switch (id) {
    case kTimerA:
    case kTimerB:
      // The state is recorded even while the sound interrupt is masked, so that SetSoundMask can
      // raise the request when the mask is lifted.
      sound_irq_active_ = true;
      if (!sound_irq_masked_) pic_.Raise(Pc88InterruptController::kSound);
      break;
    case kIrqRelease: sound_irq_active_ = false; break;  // a pending request stays
    case kRetraceId: pic_.Raise(Pc88InterruptController::kRetrace); break;
    case kClockId: pic_.Raise(Pc88InterruptController::kClock); break;
    default: break;
  }
}

bool PC88Driver::Play(int code) {
  // The code packs three values. 0x02012305 asks for song 0x05 at offset 0x0123 into its slot and
  // leaves 0x02 in port 0x80. The unsigned copy keeps the sign of a negative code out of the
  // shifts.
  const uint32_t c = static_cast<uint32_t>(code);
  ports_[0x01] = uint8_t(c);
  ports_[0x80] = uint8_t(c >> 24);
  song_offset_ = (c >> 8) & 0xFFFF;
  // Raised last, when the number and offset it refers to are in place.
  ports_[0x00] = 1;
  if (log_) log_->Start();
  return true;
}

bool PC88Driver::Stop() {
  // Nothing here silences a chip: the 2 waits until the program reads port 0x00 and acts on it.
  ports_[0x00] = 2;
  if (log_) log_->Close();
  return true;
}

void PC88Driver::RequestSong(uint8_t n) {
  // 0xFF takes the request back without copying anything.
  if (n == 0xFF) {
    ports_[0x00] = 0;
    return;
  }
  // A number past the table or a slot that was not listed leaves the request cell as it was and
  // the RAM untouched.
  if (n >= mdata_num_ || !songs_.Has(n)) return;
  // The length is cut at the top of the RAM: with mdata_addr 0xF000 and mdata_size 8192, 4096
  // bytes are copied. A start deep in the last slot runs into the spare tail.
  songs_.CopyToRam(n, song_offset_, std::min<size_t>(mdata_size_, pc88::kRamSize - mdata_addr_), ram_.get(), mdata_addr_);
  ports_[0x00] = 0;
  // A song without voice data keeps the voices already in RAM. song_offset_ is not applied here:
  // the voice file is copied from its start. The Z80 sees both copies as done, since they happen
  // inside its one port write.
  if (voices_.Has(n))
    voices_.CopyToRam(n, 0, std::min<size_t>(vdata_size_, pc88::kRamSize - vdata_addr_), ram_.get(), vdata_addr_);
}

void PC88Driver::SetSoundMask(bool masked) {
  // With the chip's line active, a change of the mask moves the request: masking withdraws it and
  // unmasking raises it again. Writing the same mask twice does nothing, and with the line
  // inactive a pending request is left alone.
  if (sound_irq_active_) {
    if (!sound_irq_masked_ && masked) pic_.Clear(Pc88InterruptController::kSound);
    if (sound_irq_masked_ && !masked) pic_.Raise(Pc88InterruptController::kSound);
  }
  sound_irq_masked_ = masked;
}

void PC88Driver::MapBasic(bool ram) {
  uint8_t* base = ram ? ram_.get() : rom_.get();
  // The lower 32 KB change together; the text window and the memory above keep their mapping.
  cpumem_map_code_ram(0x0000, 0x7FFF, base);
}

void PC88Driver::MapPlane(int plane) {
  // Planes 0 to 2 have buffers of their own and 3 brings the main RAM back, so the RAM's contents
  // survive the switch. RequestSong writes to ram_ itself, so a song copied here while a plane is
  // mapped shows up once the RAM returns.
  uint8_t* base = plane < 3 ? planes_.get() + plane * kPlaneSize : ram_.get() + 0xC000;
  cpumem_map_code_ram(0xC000, 0xFFFF, base);
}

void PC88Driver::WriteChip(uint8_t port, uint8_t value) {
  // Stays -1 when no chip took the write, which keeps ports without a chip out of the log.
  int log_port = -1;
  switch (port) {
    case 0x44:
    case 0x45:
      if (opna_) {
        opna_->Write(port, value);
        log_port = 0;
      } else if (opn_ && (model_ == kSR || model_ == kPc80SR)) {
        opn_->Write(port, value);
        log_port = 0;
      }
      break;
    case 0x46:
    case 0x47:
      if (opna_) {
        opna_->Write(port, value);
        // The YM2608 is one log device with two ports, and its second register bank is port 1.
        log_port = 1;
      }
      break;
    case 0x88:
    case 0x89:
      if (opm_) {
        opm_->Write(port, value);
        log_port = 0;
      }
      break;
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
      if (psg_[0]) {
        // The comparison gives 0 or 1 and so picks the chip: 0xA0-0xA1 belong to the first,
        // 0xA2-0xA3 to the second.
        psg_[port >= 0xA2]->Write(port, value);
        log_port = port >= 0xA2 ? 2 : 0;
      }
      break;
    case 0xA8:
    case 0xA9:
      // The sound board's YM2203 answers here and not at 0x44, so the model has to be tested along
      // with the pointer.
      if (opn_ && model_ == kBoard11) {
        opn_->Write(port, value);
        log_port = 0;
      }
      break;
    default: break;
  }
  // An even port selects a register and the odd one after it writes the data; the low bit tells
  // the log which it was.
  if (log_ && log_port >= 0) log_->Write(log_port, port & 1, value);
}

void PC88Driver::WritePort(uint8_t port, uint8_t value) {
  uint8_t stored = value;
  switch (port) {
    case 0x01: RequestSong(value); break;
    case 0x31:
      // Bit 1 set selects the RAM, clear the ROM. Without a loaded ROM the write has no effect on
      // the map.
      if (use_n88rom_) MapBasic(value & 0x02);
      break;
    case 0x32:
      // The sound mask sits in a different port on different machines: bit 7 of 0x32 here, bit 1
      // of 0x33 on the PC-8001mkIISR, bit 7 of 0xAA with the PC-8801-11. The model tests keep a
      // write meant for something else from changing it.
      if (model_ == kFA || model_ == kSR) SetSoundMask(value & 0x80);
      break;
    case 0x33:
      if (model_ == kPc80SR) SetSoundMask(value & 0x02);
      break;
    case 0x5C:
    case 0x5D:
    case 0x5E:
    case 0x5F: {
      static constexpr uint8_t kPlaneCode[] = {1, 2, 4, 0};
      const int plane = port - 0x5C;
      if (use_gvram_) MapPlane(plane);
      // Cell 0x5C reports the selected bank: a write to 0x5D leaves 2 there, to 0x5E 4 and to 0x5F
      // 0. A write to 0x5C itself must change `stored` too, or the final store would put the raw
      // value over the code.
      ports_[0x5C] = kPlaneCode[plane];
      if (port == 0x5C) stored = kPlaneCode[0];
      break;
    }
    case 0x70:
      if (model_ != kPc80SR) window_ = value;
      break;
    case 0x78:
      // A write moves the window up by 256 bytes whatever its value. Cell 0x70 keeps the last
      // value written, so ReadPort answers from window_ to show the step.
      if (model_ != kPc80SR) ++window_;
      break;
    case 0xAA:
      if (model_ == kBoard11) SetSoundMask(value & 0x80);
      break;
    case 0xE4: pic_.WriteLevel(value); break;
    case 0xE6: pic_.WriteEnable(value); break;
    default: WriteChip(port, value); break;
  }
  // Done after the switch for handled and unhandled ports alike, so ports without a chip read back
  // what was written.
  ports_[port] = stored;
}

uint8_t PC88Driver::ReadChip(uint8_t port) {
  switch (port) {
    case 0x44:
    case 0x45:
      if (opna_) return opna_->Read(port);
      if (opn_ && (model_ == kSR || model_ == kPc80SR)) return opn_->Read(port);
      // A chip port with no chip behind it reads 0xFF and not its cell, so the program does not
      // get its own writes back as an answer.
      return 0xFF;
    case 0x46:
    case 0x47: return opna_ ? opna_->Read(port) : 0xFF;
    case 0x88:
    case 0x89: return opm_ ? opm_->Read(port) : 0xFF;
    case 0xA0:
    case 0xA1:
    case 0xA2:
    // The AY-3-8910 read takes no port: it returns the register last selected on that chip.
    case 0xA3: return psg_[0] ? psg_[port >= 0xA2]->Read() : 0xFF;
    case 0xA8:
    case 0xA9: return opn_ && model_ == kBoard11 ? opn_->Read(port) : 0xFF;
    default: return ports_[port];
  }
}

uint8_t PC88Driver::ReadPort(uint8_t port) {
  switch (port) {
    case 0x00:
      // Reading port 0x00 is how the program waits for a request, so the rest of the slice is
      // given up.
      cpu_.EndSlice();
      return ports_[0x00];
    case 0x70: return model_ == kPc80SR ? ports_[0x70] : window_;
    // The cells of these ports hold what was written, but reads ignore them.
    case 0xAA:
    case 0xAC:
    case 0xAD: return 0xFF;
    default: return ReadChip(port);
  }
}

// The Z80 puts a register on the upper half of the port address, so the low byte alone names the
// port.
uint8_t PC88Driver::PortRead(uint16_t port) { return instance_ ? instance_->ReadPort(uint8_t(port)) : 0xFF; }

void PC88Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(uint8_t(port), value);
}

// The text window: 1 KB of RAM at window x 256, wrapping inside the RAM for
// windows of 0xFD and above.
uint32_t PC88Driver::WindowRead(uint32_t address) {
  if (!instance_) return 0xFF;
  // The sum is masked to stay inside the RAM: with window 0xFE, address 0x8300 gives 0xFE00 +
  // 0x300 = 0x10100, which reads 0x0100.
  return instance_->ram_[(uint32_t(instance_->window_) * 256 + (address & 0x3FF)) & 0xFFFF];
}

void PC88Driver::WindowWrite(uint32_t address, uint32_t value) {
  // The address must be formed as in WindowRead, or the program would not read back what it wrote.
  if (instance_) instance_->ram_[(uint32_t(instance_->window_) * 256 + (address & 0x3FF)) & 0xFFFF] = uint8_t(value);
}

// The answer comes from pic_, so it depends on which sound, retrace or clock request is pending
// when the Z80 accepts the interrupt.
int PC88Driver::Acknowledge(int) { return instance_ ? instance_->pic_.Acknowledge() : 0; }

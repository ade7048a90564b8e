/*
 * Plays songs by running their own Z80 sound program against an emulated YM2608. Open loads
 * program, songs and samples, starts the Z80 and creates the chip; FinishStart then sends the
 * samples on and lets the program run further. Play and Stop only leave a request for the program,
 * which answers by writing a song number to port 0x00, and RequestSong then copies that song into
 * Z80 RAM. The chip's timers come back through OnTimer as Z80 interrupts. The two forms differ in
 * how requests are passed and where songs and sample tables lie.
 */
#include "drivers/pc88/scheme_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2608.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"scheme", "yk-2disk"};
enum TimerId : int { kFineId = 1, kTimerA = 2, kTimerB = 3 };
constexpr uint32_t kOpnaClock = 7987200;
constexpr uint16_t kMailbox = 0x9010;    // form 1: 1 new code, 0xFF stop
constexpr uint16_t kSongTarget = 0xC000;  // form 1
// Sample tables: form 1 four bytes per sample at 0xEF00; form 2 eight bytes
// at 0xE500 (option subtype 0) or 0xAF00 (subtype 1).
constexpr uint16_t kScheme1Table = 0xEF00;
constexpr uint16_t kForm2Tables[] = {0xE500, 0xAF00};

}  // namespace

SS_BOARD_FACTORY_INDEXED(SchemeDriver, "mucom88", kSubtypes, nullptr, 1);

SchemeDriver::SchemeDriver(int form)
    : FlatZ80PlayerOf(form, kClock), adpcm_(new uint8_t[kAdpcmSize]) {
  // The static port handlers have no object of their own and reach the driver through this
  // pointer.
  instance_ = this;
  // Sample memory that no adpcm item fills keeps the value 0x80.
  std::memset(adpcm_.get(), 0x80, kAdpcmSize);
  z80_.ports.ReleaseKeys(0x00);
  songs_.Allocate(kSongs, kSongSize);
  fine_timer_ = new ssTimer(kFineId);
  ssBoardArmTimer(*fine_timer_, 1.0 / 3000.0);
}

SchemeDriver::~SchemeDriver() {
  delete fine_timer_;
  delete opna_;
}

// A sample's start and end (in 4-byte units) come from the program's table;
// an entry whose end lies before its start loads the 3 bytes the rule gives
// for an empty range, and nothing reaches past the ADPCM memory.
pc88::ItemRead SchemeDriver::LoadSample(ssUnZip& zip, const std::string& file, uint32_t index) {
  // Set ahead of the checks below, so an item they turn down still counts as loaded for
  // FinishStart.
  adpcm_loaded_ = true;
  uint32_t table = 0, stride = 0;
  if (form_ == kScheme) {
    table = kScheme1Table;
    stride = 4;
  } else if (subtype_ == 0 || subtype_ == 1) {
    table = kForm2Tables[subtype_];
    stride = 8;
  } else {
    return {};  // no sample table for other subtype values
  }
  if (index > 0xFFFF) return {0, 0};
  // The table is read from Z80 RAM during loading, so the code item that holds it must come before
  // the adpcm items. In form 1, index 2 reads its start at 0xEF08 and its end at 0xEF0A.
  const uint32_t at = table + stride * index;
  const uint32_t start = pc88::Word(z80_.ram.get(), at);
  const uint32_t end = pc88::Word(z80_.ram.get(), at + 2);
  const size_t first = size_t(start) * 4;
  if (first >= kAdpcmSize) return {0, 0};
  // A start of 0x10 and an end of 0x20 give offset 64 and length 16 * 4 + 3 = 67, cut where the
  // sample memory ends.
  const size_t length = std::min((end >= start ? size_t(end - start) * 4 : 0) + 3, kAdpcmSize - first);
  return {zip.ReadFile(file, adpcm_.get() + first, length, 0, 0), length};
}

bool SchemeDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("MUCOM88");
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->AddChipName("YM2608");
  }
  const ssSettings& s = task.GetSettings();
  auto opt = [config](const char* name, int def) { return pc88::Option(config, name, def); };
  const int opna_mix = opt("opna_mix", 256), fm_mix = opt("fm_mix", 0), ssg_mix = opt("ssg_mix", 0);
  const int rhy_mix = opt("rhy_mix", 0), showfm3ex = opt("showfm3ex", 0);
  // Must be set before the items are read, because LoadSample picks the form 2 table by it.
  subtype_ = opt("subtype", 0);
  const int gain_fm = opt("romeo_ym2608_gain_fm", s.romeo_ym2608_gain_fm);
  const int gain_rhythm = opt("romeo_ym2608_gain_rhythm", s.romeo_ym2608_gain_rhythm);

  const bool loaded = pc88::ReadEachItem(*this, config, [&](ssUnZip& zip, const ssRomEntry& item) {
    // The item's offset means something different for each type: a RAM address for code, a slot
    // number for bgm, a sample table index for adpcm.
    const uint32_t n = static_cast<uint32_t>(item.offset);
    if (item.type == "code") return pc88::ReadToRam(zip, item.file, z80_.ram.get(), n, pc88::kRamSize);
    if (item.type == "bgm") return pc88::ReadToSlot(songs_, zip, item.file, n);
    if (item.type == "adpcm") return LoadSample(zip, item.file, n);
    return pc88::ItemRead{};
  });
  if (!loaded) return false;

  // The port handlers are handed over before opna_ is created; their null checks cover that
  // interval.
  z80_.Start(&SchemeDriver::Acknowledge, &SchemeDriver::PortRead, &SchemeDriver::PortWrite,
                 form_ == kScheme ? 0x9000 : 0x5800);

  opna_ = ssYM2608::Create(kTimerA, kTimerB, 1, true, showfm3ex != 0, SS_ENGINE_SETTING, task.GetChipSettings(), ssYM2608::kYM2608);
  opna_->Init(kOpnaClock, task.GetSettings().effective_sampling_rate(), adpcm_.get(), kAdpcmSize, true, false);
  opna_->SetVolume(0, 0, opna_mix);
  opna_->SetPartVolume(0, fm_mix);
  opna_->SetPartVolume(1, ssg_mix);
  opna_->SetPartVolume(2, rhy_mix);
  opna_->SetRealChipFmGain(gain_fm);
  opna_->SetRealChipRhythmGain(gain_rhythm);
  task.AddChip(opna_);

  // Runs only after the chip exists, so chip writes made by the program's first instructions are
  // not lost.
  z80_.cpu.Execute(500);
  return true;
}

bool SchemeDriver::FinishStart() {
  if (adpcm_loaded_ && opna_) opna_->UploadAdpcmToRealChip(adpcm_.get(), kAdpcmSize, false, ssSoundTask::GetInstance());
  auto guard = LockGuard();
  // The samples are uploaded first, so the program continues with them already in place.
  z80_.cpu.Execute(1000);
  return true;
}

void SchemeDriver::OnTimer(int id) {
  // Both chip timers lead to the same interrupt; the fine timer's id has no action here.
  if (id == kTimerA || id == kTimerB) z80_.TimerInterrupt(true);
}

bool SchemeDriver::Play(int code) {
  if (form_ == kScheme) {
    z80_.ram[kMailbox + 1] = uint8_t(code);
    z80_.ram[kMailbox + 3] = uint8_t(code >> 8);
    // The command goes in last, so a program that sees 1 finds both code bytes ready. Code 0x0123
    // puts 0x23 at 0x9011 and 0x01 at 0x9013.
    z80_.ram[kMailbox] = 1;
  } else {
    // Form 2 passes the low byte only, so codes 0x0123 and 0x0023 are the same request.
    PostPortCode(uint8_t(code));
  }
  return true;
}

bool SchemeDriver::Stop() {
  if (form_ == kScheme)
    z80_.ram[kMailbox] = 0xFF;
  else
    PostPortStop();
  return true;
}

void SchemeDriver::RequestSong(uint8_t n) {
  // An empty slot leaves RAM as it is, and in form 1 the cell at 0x9012 is not set either.
  if (!songs_.Has(n)) return;
  if (form_ == kScheme) {
    songs_.CopyToRam(n, 0, kSongSize, z80_.ram.get(), kSongTarget);
    z80_.ram[kMailbox + 2] = 0xFF;
  } else {
    // The program names the destination in DE, so this is valid only while its write to port 0x00
    // is being handled.
    const auto de = static_cast<uint32_t>(cpu_get_int(&z80_info, CPU_INFO_REGISTER + Z80_DE)) & 0xFFFF;
    songs_.CopyToRam(n, 0, kSongSize, z80_.ram.get(), de);  // cut at 0xFFFF
  }
}

uint8_t SchemeDriver::PortRead(uint16_t port) {
  SchemeDriver* d = instance_;
  if (!d) return 0xFF;
  const uint8_t p = uint8_t(port);
  if (p >= 0x44 && p <= 0x47) return d->opna_ ? d->opna_->Read(p) : 0xFF;
  // The second board's ports are translated to ports of the same single chip.
  if (const int q = pc88::SecondBoardPort(p); q >= 0) return d->opna_ ? d->opna_->Read(q) : 0xFF;
  switch (p) {
    // 0xAA is another name for 0x32: a write to 0xAA reaches both cells, and a later write to 0x32
    // changes what 0xAA reads.
    case 0xAA: return d->z80_.ports[0x32];
    case 0xEC:
    case 0xED: return d->ReadHandoverPort(p, d->form_ == kYk2Disk);
    default: return d->z80_.ports[p];
  }
}

void SchemeDriver::PortWrite(uint16_t port, uint8_t value) {
  SchemeDriver* d = instance_;
  if (!d) return;
  const uint8_t p = uint8_t(port);
  if (p == 0x00) {
    d->RequestSong(value);
  } else if (p >= 0x44 && p <= 0x47) {
    if (d->opna_) d->opna_->Write(p, value);
  } else if (const int q = pc88::SecondBoardPort(p); q >= 0) {
    if (d->opna_) d->opna_->Write(q, value);
  } else if (p == 0xAA) {
    d->z80_.ports[0x32] = value;
  }
  // Handled ports are stored too, but reading a chip port returns the chip's answer, not this
  // cell.
  d->z80_.ports[p] = value;
}

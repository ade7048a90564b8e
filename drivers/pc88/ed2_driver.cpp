/*
 * Hosts a Z80 music program that drives a YM2608 and fetches its own songs. Open loads the program
 * into RAM and the songs into slots outside it, then lets the program start up. Play and Stop only
 * leave bytes in the mailbox; the program picks them up when it next runs and asks for a song
 * through port 0x00, which leads from PortWrite to RequestSong. Timer B of the chip comes back
 * through OnTimer as the program's interrupt.
 */
#include "drivers/pc88/ed2_driver.h"

#include <iterator>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2608.h"
#include "titles/driver_config.h"

namespace {

// A name's position plus 1 is its form: ed2 is kEd2 (1) and sorcva is kSorcerianVA (2).
constexpr const char* kSubtypes[] = {"ed2", "sorcva"};
enum TimerId : int { kTimerA = 1, kTimerB = 2 };
constexpr uint32_t kOpnaClock = 7987200;
constexpr uint16_t kMailbox = 0x4010;

}  // namespace

// No type records: the titles of both forms describe themselves.
SS_BOARD_FACTORY_INDEXED(Ed2Driver, "mucom88", kSubtypes, nullptr, 1);

Ed2Driver::Ed2Driver(int form) : FlatZ80PlayerOf(form, kClock) {
  instance_ = this;
  z80_.ports.ReleaseKeys(0x00);
  songs_.Allocate(kSongs, kSongSize);
  opna_ = ssYM2608::Create(kTimerA, kTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings(), ssYM2608::kYM2608);
}

Ed2Driver::~Ed2Driver() {
  delete opna_;
}

bool Ed2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle(form_ == kSorcerianVA ? "MUCOM88 PC88VA" : "MUCOM88 OPNA");
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->AddChipName("YM2608");
  }
  const ssSettings& s = task.GetSettings();
  auto opt = [config](const char* name, int def) { return pc88::Option(config, name, def); };
  const int fm_mix = opt("fm_mix", 0), ssg_mix = opt("ssg_mix", -10), rhythm_mix = opt("rhythm_mix", 0);
  const int gain_fm = opt("romeo_ym2608_gain_fm", s.romeo_ym2608_gain_fm);
  const int gain_rhythm = opt("romeo_ym2608_gain_rhythm", s.romeo_ym2608_gain_rhythm);

  const bool loaded = pc88::ReadEachItem(*this, config, [&](ssUnZip& zip, const ssRomEntry& item) {
    const uint32_t n = static_cast<uint32_t>(item.offset);
    if (item.type == "code") return pc88::ReadToRam(zip, item.file, z80_.ram.get(), n, kSongSize);
    if (item.type == "bgm") return pc88::ReadToSlot(songs_, zip, item.file, n);
    return pc88::ItemRead{};
  });
  if (!loaded) return false;
  if (form_ == kSorcerianVA) {
    // Set after the load, so that no loaded file can overwrite these bytes, and before the program
    // first runs.
    z80_.ram[0xBFFD] = 0xFF;
    z80_.ram[0xBFFE] = 0;
    z80_.ram[0xBFFF] = 0;
  }

  z80_.Start(&Ed2Driver::Acknowledge, &Ed2Driver::PortRead, &Ed2Driver::PortWrite, kStart);

  opna_->Init(kOpnaClock, task.GetSettings().effective_sampling_rate());
  // Only the VA form passes the three part levels on; the other keeps the levels the chip has
  // after Init.
  if (form_ == kSorcerianVA) {
    opna_->SetPartVolume(0, fm_mix);
    opna_->SetPartVolume(1, ssg_mix);
    opna_->SetPartVolume(2, rhythm_mix);
  }
  opna_->SetVolume(0, 0, 256);
  opna_->SetVolume(5, 0, 80);
  opna_->SetRealChipFmGain(gain_fm);
  opna_->SetRealChipRhythmGain(gain_rhythm);
  task.AddChip(opna_);

  // 5,000 cycles are 1.25 ms at 4 MHz. They follow Init, so the program's first register writes
  // reach a chip that is already set up.
  z80_.cpu.Execute(5000);
  return true;
}

void Ed2Driver::OnTimer(int id) {
  if (id == kTimerB) z80_.TimerInterrupt(true);
}

// Only the low byte is posted: code 0x105 arrives as 5.
bool Ed2Driver::Play(int code) {
  z80_.ram[kMailbox] = 1;
  z80_.ram[kMailbox + 1] = uint8_t(code);
  return true;
}

bool Ed2Driver::Stop() {
  z80_.ram[kMailbox] = 0xFF;
  z80_.ram[kMailbox + 1] = 0xFF;
  return true;
}

// The PC-88VA song header: nine words h0-h8 at 0xC000 become h6, h7, h8, h0,
// ..., h5, followed by 0xFFFD.
void Ed2Driver::RewriteHeader() {
  // All nine words are read before one is written, because source and target overlap: 0xC000
  // receives the word from 0xC00C, which is itself replaced later.
  uint16_t h[9];
  for (int i = 0; i < 9; ++i) h[i] = pc88::Word(z80_.ram.get(), kSongTarget + 2 * i);
  constexpr int kOrder[9] = {6, 7, 8, 0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 9; ++i) pc88::PutWord(z80_.ram.get(), kSongTarget + 2 * i, h[kOrder[i]]);
  pc88::PutWord(z80_.ram.get(), kSongTarget + 18, 0xFFFD);
}

// An empty slot leaves the song in RAM as it was. The header is changed in RAM only and the slot
// keeps the original order, so asking for the same song twice doesn't rotate it twice. The 16 KB
// fill 0xC000-0xFFFF exactly.
void Ed2Driver::RequestSong(uint8_t n) {
  if (!songs_.Has(n)) return;
  songs_.CopyToRam(n, 0, kSongSize, z80_.ram.get(), kSongTarget);
  if (form_ == kSorcerianVA) RewriteHeader();
}

// SecondBoardPort gives the chip port to use in place of p, or a negative number when p is not one
// of its ports.
uint8_t Ed2Driver::PortRead(uint16_t port) {
  Ed2Driver* d = instance_;
  if (!d) return 0xFF;
  const uint8_t p = uint8_t(port);
  if (p >= 0x44 && p <= 0x47) return d->opna_->Read(p);
  if (const int q = pc88::SecondBoardPort(p); q >= 0) return d->opna_->Read(q);
  if (p == 0xAA) return d->z80_.ports[0x32];
  return d->z80_.ports[p];
}

void Ed2Driver::PortWrite(uint16_t port, uint8_t value) {
  Ed2Driver* d = instance_;
  if (!d) return;
  const uint8_t p = uint8_t(port);
  if (p == 0x00)
    d->RequestSong(value);
  else if (p >= 0x44 && p <= 0x47)
    d->opna_->Write(p, value);
  else if (const int q = pc88::SecondBoardPort(p); q >= 0)
    d->opna_->Write(q, value);
  else if (p == 0xAA)
    d->z80_.ports[0x32] = value;
  // Runs for every port, so the program can read back what it wrote, even the song number at port
  // 0x00.
  d->z80_.ports[p] = value;
}

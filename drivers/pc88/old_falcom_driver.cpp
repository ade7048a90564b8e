/*
 * Rebuilds the Z80's memory for each code other than 0 and restarts the CPU on it. Play splits the
 * code, LoadPart copies the chosen program part in, AdjustForGame and ApplyRow then write over
 * that copy and fill the start routine's block, and ports 0x00 and 0x01 hold the command and the
 * song number for the program to read. The order matters, since LoadPart would wipe out changes
 * made to the part before it. While it runs, the program can fetch a song through port 0x02.
 */
#include "drivers/pc88/old_falcom_driver.h"

#include <cstring>
#include <iterator>

#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

#define FALCOM_OPTIONS                                                        \
  {{"opn_mix", 256, "YM2203(TOTAL) mixing level"},                            \
   {"fm_mix", 0, "YM2203(FM) mixing level"},                                  \
   {"ssg_mix", -3, "YM2203(SSG) mixing level"}}

const ssDriverTypeRecord kRecords[] = {
    {"pc88", "xanadu", {"XANADU (PC-88)"}, {{"code", "main memory"}, {"prog", "driver program"}}, FALCOM_OPTIONS},
    {"pc88", "xanadu2", {"XANADU scenarioII (PC-88)"},
     {{"code", "main memory"}, {"prog", "driver program"}, {"bgm", "BGM data", {"offset means driver type & BGM number"}}},
     FALCOM_OPTIONS},
    {"pc88", "asteka2", {"ASTEKA2 (PC-88)"}, {{"code", "main memory"}, {"prog", "driver program"}}, FALCOM_OPTIONS},
    {},
};
#undef FALCOM_OPTIONS

constexpr const char* kSubtypes[] = {"romancia", "xanadu", "xanadu2", "asteka2"};

enum TimerId : int { kTimerA = 1, kTimerB = 2, kS98Id = 3 };
constexpr size_t kCodeLimit = 4096;
constexpr uint8_t kReturn = 0xC9;  // the Z80's RET
constexpr uint16_t kSongTarget = 0x5C00;
// Lies 0x4A7 bytes above kSongTarget, which is why RequestSong has to look after it.
constexpr uint16_t kKeptByte = 0x60A7;
constexpr uint16_t kBlock = 0xE00E;  // w0-w3 of the start routine's block

// Rows of the start routine's block: w0-w3, and w4 (not 0: RAM[w4] = 0xE0).
struct Row {
  // w[4] is an address to patch, not part of the block; 0 means there is none.
  uint16_t w[5];
};
constexpr Row kTable[OldFalcomDriver::kRows] = {
    {{0x1056, 0x103A, 0xA000, 0, 0x1043}}, {{0x3A39, 0x3BEE, 0x3B98, 0x3DB5, 0}},
    {{0x1B67, 0x1C41, 0x1C0A, 0, 0x1C49}}, {{0x4351, 0x443B, 0x43F5, 0, 0x4443}},
    {{0x168A, 0x1762, 0x172B, 0, 0x176A}}, {{0x16B5, 0x178D, 0x1756, 0, 0x1795}},
    {{0x03D6, 0x0495, 0x0489, 0, 0x049D}}, {{0x03D6, 0x053D, 0x0489, 0, 0x0545}},
    {{0x0160, 0x03DC, 0xA000, 0, 0}},      {{0x431C, 0x4466, 0x4417, 0x6067, 0}},
    {{0x1563, 0x16A9, 0x165A, 0x6067, 0}}, {{0x159C, 0x16E2, 0x1693, 0x6067, 0}},
    {{0x03D5, 0x05D6, 0xA000, 0, 0}},      {{0x029A, 0x0391, 0xA000, 0, 0}},
    {{0xAEB7, 0xB103, 0xB05B, 0x7EEC, 0}}, {{0xB02A, 0xB12C, 0xA000, 0, 0}},
};

// Xanadu's part 6: three records of a word 1 followed twice by the same
// address, and the word 0xAA0C.
struct Patch {
  uint16_t address;
  uint8_t bytes[6];
  // How many of the six bytes count; the last patch uses two.
  uint8_t length;
};
constexpr Patch kXanaduPart6[] = {
    {0x06AF, {0x01, 0x00, 0xE2, 0x09, 0xE2, 0x09}, 6},
    {0x06B8, {0x01, 0x00, 0x2F, 0x0B, 0x2F, 0x0B}, 6},
    {0x06C1, {0x01, 0x00, 0xA3, 0x0C, 0xA3, 0x0C}, 6},
    {0x0226, {0x0C, 0xAA}, 2},
};

}  // namespace

SS_BOARD_FACTORY_INDEXED(OldFalcomDriver, "pc88", kSubtypes, kRecords, 1);

OldFalcomDriver::OldFalcomDriver(int form) : FlatZ80PlayerOf(form, kClock) {
  instance_ = this;
  parts_.Allocate(kParts, kPartSize);
  songs_.Allocate(kSongs, kSongSize);
  opn_ = ssYM2203::Create(kTimerA, kTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings());
}

OldFalcomDriver::~OldFalcomDriver() {
  if (log_) log_->Close();
  delete log_;
  delete opn_;
}

// Turns a game and its part into an index into kTable. Xanadu's part 3 is row 4, Xanadu II's part
// 1 is row 8 and Asteka2's part 2 is row 15. An index outside the table, or an unknown form, gives
// -1, which ApplyRow skips.
int OldFalcomDriver::RowOf(int form, int part) {
  int row = -1;
  switch (form) {
    case kRomancia: row = part == 1 ? 0 : 1; break;
    case kXanadu: row = part + 1; break;
    case kXanadu2: row = part + 7; break;
    case kAsteka2: row = part + 13; break;
    default: break;
  }
  return row >= 0 && row < kRows ? row : -1;
}

bool OldFalcomDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("FALCOM (PC-88)");
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->AddChipName("YM2203");
  }
  const int opn_mix = pc88::Option(config, "opn_mix", 256), fm_mix = pc88::Option(config, "fm_mix", 0);
  const int ssg_mix = pc88::Option(config, "ssg_mix", -3);
  const int gain = pc88::Option(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);

  const bool loaded = pc88::ReadEachItem(*this, config, [&](ssUnZip& zip, const ssRomEntry& item) {
    const uint32_t n = static_cast<uint32_t>(item.offset);
    if (item.type == "code") return pc88::ReadToRam(zip, item.file, z80_.ram.get(), n, kCodeLimit);
    if (item.type == "prog") return pc88::ReadToSlot(parts_, zip, item.file, n);
    if (item.type == "bgm" && form_ == kXanadu2)  // the one game with song files
      return pc88::ReadToSlot(songs_, zip, item.file, n);
    return pc88::ItemRead{};
  });
  if (!loaded) return false;

  // The program is not run ahead here; each Play resets the CPU and sets PC to kStart again.
  z80_.Start(&OldFalcomDriver::Acknowledge, &OldFalcomDriver::PortRead,
                 &OldFalcomDriver::PortWrite, kStart);
  pc88::StartOpn(opn_, opn_mix, fm_mix, ssg_mix, gain);
  log_ = pc88::OpenOpnLog(kS98Id, config);
  return true;
}

void OldFalcomDriver::OnTimer(int id) {
  if (id == kTimerB) z80_.TimerInterrupt(false);
}

// Copies a part to where its game expects it: address 0 except for the three cases below.
void OldFalcomDriver::LoadPart(int part) {
  uint8_t* ram = z80_.ram.get();
  if (!parts_.Has(size_t(part))) {
    // With no such part loaded, the area from address 0 is filled with RET, so a call into it
    // comes straight back instead of running what an earlier part left there.
    std::memset(ram, kReturn, kPartSize);
    return;
  }
  uint32_t target = 0x0000;
  size_t length = kPartSize;
  if (form_ == kRomancia && part == 1) target = 0x1000;
  if (form_ == kAsteka2 && part == 1) target = 0x8000;
  if (form_ == kAsteka2 && part == 2) {
    target = 0xB000;
    length = 0x1000;
  }
  parts_.CopyToRam(size_t(part), 0, length, ram, target);
}

// c is 1 when bits 12-15 of the code are 0, and 0 otherwise. It goes into the kept byte for
// Xanadu's parts 2-4 and Xanadu II's parts 0-4.
void OldFalcomDriver::AdjustForGame(int part, int c) {
  uint8_t* ram = z80_.ram.get();
  if (form_ == kXanadu) {
    ram[0x617A] = 9;
    if (part >= 2 && part <= 4) {
      ram[kKeptByte] = uint8_t(c);
      ram[0x607D] = 0;
      ram[0x6170] = 0;
    }
    if (part == 6)
      for (const Patch& p : kXanaduPart6) std::memcpy(ram + p.address, p.bytes, p.length);
  } else if (form_ == kXanadu2 && part < 5) {
    ram[kKeptByte] = uint8_t(c);
  }
}

void OldFalcomDriver::ApplyRow(int row) {
  if (row < 0) return;  // a part the table has no row for leaves the block
  const Row& r = kTable[row];
  // The four words fill 0xE00E-0xE015. For Xanadu's part 3 they are 0x168A, 0x1762, 0x172B and 0,
  // and the byte at 0x176A then becomes 0xE0.
  for (int i = 0; i < 4; ++i) pc88::PutWord(z80_.ram.get(), kBlock + 2 * i, r.w[i]);
  if (r.w[4]) z80_.ram[r.w[4]] = 0xE0;
}

// Code 0x1305 means part 3 and song 5 with c = 0 for AdjustForGame; 0x0305 is the same with c = 1.
// Code 0 loads nothing and restarts the program with command 0.
bool OldFalcomDriver::Play(int code) {
  const uint32_t c = static_cast<uint32_t>(code);
  if (c == 0) {
    z80_.ports[0x00] = 0;
    z80_.ports[0x01] = 0;
  } else {
    const int part = (c >> 8) & 0x0F;
    const int cleared = ((c >> 12) & 0x0F) == 0 ? 1 : 0;
    z80_.ports[0x32] |= 0x80;  // masked until the program clears it
    // RequestSong needs the part later, when the program asks for a song and the code is gone.
    current_part_ = part;
    LoadPart(part);
    AdjustForGame(part, cleared);
    ApplyRow(RowOf(form_, part));
    z80_.ports[0x00] = 1;
    z80_.ports[0x01] = uint8_t(c);
  }
  // Needed for code 0 as well: the program always begins again at kStart and finds the command in
  // port 0x00.
  z80_.cpu.Reset();
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, kStart);
  if (log_) log_->Start();
  return true;
}

bool OldFalcomDriver::Stop() {
  // Only posts command 2. The CPU is not reset, so the music ends when the program reads the port
  // and acts on it.
  z80_.ports[0x00] = 2;
  if (log_) log_->Close();
  return true;
}

void OldFalcomDriver::RequestSong(uint8_t n) {
  if (form_ != kXanadu2 || !songs_.Has(n)) return;
  // Saved before the copy, which can cover this address. Parts below 5 get back the value
  // AdjustForGame stored; from part 5 on, the byte that came with the song stays.
  const uint8_t kept = z80_.ram[kKeptByte];
  songs_.CopyToRam(n, 0, kSongSize, z80_.ram.get(), kSongTarget);
  if (current_part_ < 5) z80_.ram[kKeptByte] = kept;
}

uint8_t OldFalcomDriver::PortRead(uint16_t port) {
  OldFalcomDriver* d = instance_;
  if (!d) return 0xFF;
  const uint8_t p = uint8_t(port);
  // Reading the command port ends the CPU's current run, so a program that polls it does not use
  // up its time in a loop. The value is still returned below.
  if (p == 0x00) d->z80_.cpu.EndSlice();
  if (p == 0x44 || p == 0x45) return d->opn_->Read(p);
  return d->z80_.ports[p];
}

void OldFalcomDriver::PortWrite(uint16_t port, uint8_t value) {
  OldFalcomDriver* d = instance_;
  if (!d) return;
  const uint8_t p = uint8_t(port);
  switch (p) {
    case 0x02: d->RequestSong(value); break;
    case 0x44:
    case 0x45:
      d->opn_->Write(p, value);
      // p & 1 turns port 0x44 into 0 and 0x45 into 1, the chip's address and data sides.
      if (d->log_) d->log_->Write(0, p & 1, value);
      break;
    case 0xE4: d->z80_.cpu.SetLine(0, CPU_LINE_CLEAR); break;
    default: break;
  }
  d->z80_.ports[p] = value;
}

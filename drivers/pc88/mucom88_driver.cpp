/*
 * Runs related Z80 sound programs that differ in where they start, how a code reaches them and how
 * a song gets into RAM. In the generic, ys3 and yk-2opn forms Play only posts the code; the
 * running program then asks for a song by writing its number to port 0x00, and RequestSong copies
 * it in. In the ys and ys2 forms Play does the copying itself and RunStub restarts the CPU on the
 * result.
 */
#include "drivers/pc88/mucom88_driver.h"

#include <algorithm>
#include <iterator>

#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

const ssDriverTypeRecord kRecords[] = {
    {"mucom88",
     "generic",
     {"MUCOM88 (PC-88/PC-98)", "SORCERIAN", "etc..."},
     {{"code", "main memory"}, {"bgm", "BGM data", {"offset means BGM number"}}},
     {{"opn_mix", 256, "YM2203(TOTAL) mixing level"},
      {"fm_mix", 0, "YM2203(FM) mixing level"},
      {"ssg_mix", -3, "YM2203(SSG) mixing level"}}},
    {},
};

constexpr const char* kSubtypes[] = {"generic", "ys", "ys2", "ys3", "yk-2opn"};
// Indexed by form_, in the order of kSubtypes.
constexpr uint16_t kStarts[] = {0xC000, 0xC000, 0xC000, 0xF000, 0x5800};
enum TimerId : int { kFineId = 1, kTimerA = 2, kTimerB = 3, kClockId = 4, kS98Id = 5 };
constexpr size_t kCodeLimit = 16384;
constexpr int kStubCycles = 1000;

// The start stub's block at 0xC010: the request flag, the code, entry 1
// and entry 2 (words), and the program's load page.
constexpr uint16_t kFlag = 0xC010, kEntry1 = 0xC012, kEntry2 = 0xC014, kLoadPage = 0xC016;

// One row for each program part: the addresses inside that part, and where part and song are
// copied to.
struct Form1Row {
  uint16_t entry1, entry2, selector, song, load;
  uint16_t alt_entry1, alt_entry2, alt_selector;  // when the entries do not start with DI
};
constexpr Form1Row kForm1[] = {
    {0x9C4F, 0x9970, 0x944B, 0x8000, 0x9000, 0x9DC2, 0x9AE3, 0x95BE},
    {0x2BC3, 0x293E, 0x2481, 0x4D00, 0x0100, 0x2BC3, 0x293E, 0x2481},
    {0x2C62, 0x2986, 0x2461, 0x4D00, 0x0100, 0x2C62, 0x2986, 0x2461},
    {0x5058, 0x4D70, 0x47A1, 0x6000, 0x4000, 0x505A, 0x4D72, 0x47A3},
};
struct Form2Row {
  uint16_t entry1, entry2, selector, song;
};
constexpr Form2Row kForm2[] = {
    {0x2D9E, 0x2A52, 0x25D6, 0x3000},
    {0x2D02, 0x29B3, 0x4B00, 0x4D00},
    {0x18D5, 0x15FC, 0x1197, 0x2000},
};
constexpr uint8_t kDi = 0xF3;  // the Z80's DI, the first byte of a real entry

}  // namespace

SS_BOARD_FACTORY_INDEXED(Mucom88Driver, "mucom88", kSubtypes, kRecords, 0);

Mucom88Driver::Mucom88Driver(int form) : FlatZ80PlayerOf(form, kClock) {
  instance_ = this;
  z80_.ports.ReleaseKeys(0x00);
  songs_.Allocate(kSongs, kSongSize);
  programs_.Allocate(kPrograms, kProgramSize);
  // OnTimer acts on kTimerB alone, so neither this timer's 600 ticks a second nor the 3,000 of the
  // next one interrupt the Z80.
  clock_timer_ = new ssTimer(kClockId);
  ssBoardArmTimer(*clock_timer_, 1.0 / 600.0);
  fine_timer_ = new ssTimer(kFineId);
  ssBoardArmTimer(*fine_timer_, 1.0 / 3000.0);
}

Mucom88Driver::~Mucom88Driver() {
  if (log_) log_->Close();
  delete log_;
  delete opn_;
  delete clock_timer_;
  delete fine_timer_;
}

bool Mucom88Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("MUCOM88");
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->AddChipName("YM2203");
  }
  const int opn_mix = pc88::Option(config, "opn_mix", 256), fm_mix = pc88::Option(config, "fm_mix", 0);
  const int ssg_mix = pc88::Option(config, "ssg_mix", -3), showfm3ex = pc88::Option(config, "showfm3ex", 0);
  const int gain = pc88::Option(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);

  const bool loaded = pc88::ReadEachItem(*this, config, [&](ssUnZip& zip, const ssRomEntry& item) {
    const uint32_t n = static_cast<uint32_t>(item.offset);
    if (item.type == "code") return pc88::ReadToRam(zip, item.file, z80_.ram.get(), n, kCodeLimit);
    if (item.type == "prog" && (form_ == kYs || form_ == kYs2))  // the forms that assemble parts
      return pc88::ReadToSlot(programs_, zip, item.file, n);
    if (item.type == "bgm") return pc88::ReadToSlot(songs_, zip, item.file, n);
    return pc88::ItemRead{};
  });
  if (!loaded) return false;
  // The generic form keeps its first song in the program's own memory.
  if (form_ == kGeneric && !songs_.Has(0)) {
    // 0x6800-0x87FF is 8 KB, exactly one slot. Mark is needed because RequestSong ignores a slot
    // that Has does not report. The copy is taken before the program runs and can change that
    // memory.
    std::copy(z80_.ram.get() + 0x6800, z80_.ram.get() + 0x8800, songs_.Slot(0));
    songs_.Mark(0);
  }

  z80_.Start(&Mucom88Driver::Acknowledge, &Mucom88Driver::PortRead, &Mucom88Driver::PortWrite,
                 kStarts[form_]);
  opn_ = ssYM2203::Create(kTimerA, kTimerB, 1, true, showfm3ex != 0, SS_ENGINE_SETTING, task.GetChipSettings());
  pc88::StartOpn(opn_, opn_mix, fm_mix, ssg_mix, gain);
  log_ = pc88::OpenOpnLog(kS98Id, config);
  z80_.cpu.Execute(500);
  return true;
}

void Mucom88Driver::OnTimer(int id) {
  if (id == kTimerB) z80_.TimerInterrupt(false);
}

// Reset drops whatever the CPU was doing, since the memory under it may just have been replaced.
// PC is set afterwards because a Z80 reset puts it at 0. The run takes place inside the caller, so
// the stub has had its cycles when Play or Stop returns.
void Mucom88Driver::RunStub() {
  z80_.cpu.Reset();
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, kStub);
  stub_cycles_ = z80_.cpu.Execute(kStubCycles);
}

// Forms 1 and 2: part P (bits 12-19), song S (bits 4-11), selector n (bits
// 0-3). A part the table has no row for plays nothing.
void Mucom88Driver::PlayPart(uint32_t code) {
  // Code 0x2153 gives part 2, song 0x15 and selector 3.
  const uint32_t part = (code >> 12) & 0xFF, song = (code >> 4) & 0xFF;
  const uint8_t n = code & 0x0F;
  uint8_t* ram = z80_.ram.get();
  if (form_ == kYs) {
    if (part >= std::size(kForm1)) return;
    const Form1Row& r = kForm1[part];
    // The program goes in before the song because most songs lie inside its range: part 1 fills
    // 0x0100-0x80FF and its song starts at 0x4D00. Part 0 is cut to 0x3000 bytes so that it ends
    // at 0xBFFF, just below the stub, and its song to 0x1000 so that it ends just below the
    // program at 0x9000.
    programs_.CopyToRam(part, 0, part == 0 ? 0x3000 : 0x8000, ram, r.load);
    songs_.CopyToRam(song, 0, part == 0 ? 0x1000 : 0x2000, ram, r.song);
    // Tells two builds of a part apart by the bytes just copied. Both entries must start with DI;
    // if either does not, all three alternate addresses are used together.
    const bool main = ram[r.entry2] == kDi && ram[r.entry1] == kDi;
    pc88::PutWord(ram, kEntry1, main ? r.entry1 : r.alt_entry1);
    pc88::PutWord(ram, kEntry2, main ? r.entry2 : r.alt_entry2);
    ram[main ? r.selector : r.alt_selector] = n;
    ram[kFlag] = 1;
    ram[kLoadPage] = uint8_t(r.load >> 8);
  } else {
    if (part >= std::size(kForm2)) return;
    const Form2Row& q = kForm2[part];
    // No load page is stored here, as every part of this form goes to 0x0100.
    programs_.CopyToRam(part, 0, 0x8000, ram, 0x0100);
    pc88::PutWord(ram, kEntry1, q.entry1);
    pc88::PutWord(ram, kEntry2, q.entry2);
    songs_.CopyToRam(song, 0, 0x2000, ram, q.song);
    ram[q.selector] = n;
    ram[kFlag] = 1;
  }
  RunStub();
}

bool Mucom88Driver::Play(int code) {
  const uint32_t c = static_cast<uint32_t>(code);
  uint8_t* ram = z80_.ram.get();
  switch (form_) {
    case kGeneric:
      // Codes below 0x100 are requests. 0x100-0x1FF only set a byte, so 0x123 writes 0x23 to
      // 0x005A, and larger codes do nothing.
      if (c < 0x100) {
        ram[kFlag] = 1;
        ram[0xC011] = uint8_t(c);
      } else if (c < 0x200) {
        ram[0x005A] = uint8_t(c);
      }
      break;
    case kYs:
    case kYs2: PlayPart(c); break;
    case kYs3:
      // 0x0F20 only puts 0x20 at 0x52EE. Any other code is a request: 0x0312 posts 0x12 and puts 3
      // at 0x52EC.
      if ((c >> 8) == 0x0F) {
        ram[0x52EE] = uint8_t(c);
      } else {
        ram[0xF010] = 1;
        ram[0xF011] = uint8_t(c);
        ram[0x52EC] = uint8_t(c >> 8);
      }
      break;
    case kYk2Opn: PostPortCode(uint8_t(c)); break;
    default: break;
  }
  if (log_) log_->Start();
  return true;
}

bool Mucom88Driver::Stop() {
  switch (form_) {
    case kGeneric: z80_.ram[kFlag] = 0xFF; break;
    case kYs:
    case kYs2:
      // With the flag at 0 the same stub run is made without copying a part or a song.
      z80_.ram[kFlag] = 0;
      RunStub();
      break;
    case kYs3: z80_.ram[0xF010] = 0xFF; break;
    case kYk2Opn: PostPortStop(); break;
    default: break;
  }
  if (log_) log_->Close();
  return true;
}

// Called from inside the program's own port write, so the song is in place when its next
// instruction runs. For an empty slot nothing is copied and the 0xFF byte is not set.
void Mucom88Driver::RequestSong(uint8_t n) {
  if (!songs_.Has(n)) return;
  uint8_t* ram = z80_.ram.get();
  switch (form_) {
    case kGeneric:
      // The program chooses the target: the word it keeps at 0x005C is read at the moment of the
      // request.
      songs_.CopyToRam(n, 0, kSongSize, ram, pc88::Word(ram, 0x005C));
      ram[0xC012] = 0xFF;
      break;
    case kYs3:
      // Half a slot, ending at 0xE1FF. All 8 KB would reach 0xF1FF and overwrite the program's
      // start at 0xF000 and its mailbox at 0xF010.
      songs_.CopyToRam(n, 0, 4096, ram, 0xD200);
      ram[0xF012] = 0xFF;
      break;
    case kYk2Opn: {
      // This program passes the target address in DE, so the register has to be read while the
      // port write is still in progress.
      const auto de = static_cast<uint32_t>(cpu_get_int(&z80_info, CPU_INFO_REGISTER + Z80_DE)) & 0xFFFF;
      songs_.CopyToRam(n, 0, kSongSize, ram, de);
      break;
    }
    default: break;  // forms 1 and 2 load their songs in Play
  }
}

uint8_t Mucom88Driver::PortRead(uint16_t port) {
  Mucom88Driver* d = instance_;
  if (!d) return 0xFF;
  const uint8_t p = uint8_t(port);
  switch (p) {
    case 0x44:
    // Open starts the CPU before it creates the chip, hence the null check.
    case 0x45: return d->opn_ ? d->opn_->Read(p) : 0xFF;
    case 0xEC:
    case 0xED: return d->ReadHandoverPort(p, d->form_ == kYk2Opn);
    default: return d->z80_.ports[p];
  }
}

void Mucom88Driver::PortWrite(uint16_t port, uint8_t value) {
  Mucom88Driver* d = instance_;
  if (!d) return;
  const uint8_t p = uint8_t(port);
  switch (p) {
    case 0x00: d->RequestSong(value); break;
    case 0x44:
    case 0x45:
      if (d->opn_) d->opn_->Write(p, value);
      if (d->log_) d->log_->Write(0, p & 1, value);
      break;
    case 0xE4: d->z80_.cpu.SetLine(0, CPU_LINE_CLEAR); break;
    default: break;
  }
  d->z80_.ports[p] = value;
}

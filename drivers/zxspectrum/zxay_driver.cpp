/*
 * Plays AY files by running each song's own Z80 code. Open reads the file, checks its signature
 * and creates the chips, but no song code runs until Play builds a fresh memory image, sets the
 * registers and patches the player's two CALL operands. Update then executes cycles while playing_
 * is set, OnTimer wakes the player from HALT once a frame, and the program's OUT instructions come
 * back through WritePort to the AY or the beeper. The machine detected there also decides the
 * clocks.
 */
#include "drivers/zxspectrum/zxay_driver.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "archive/raw_file.h"
#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/zxspectrum/zxay_file.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "zxspectrum";
constexpr const char* kSubtypes[] = {"zxayemul"};

// No type record: the title entry (or the file's binding) gives the options.
const ssDriverTypeRecord kRecords[] = {
    {},
};

constexpr int kFrameTimerId = 1;
constexpr int kSliceTimerId = 2;
constexpr int kS98TickId = 3;
constexpr int kSliceSamples = 2;
constexpr double kFramePeriod = 0.02;

// The player at 0x0000:
//   0000  DI / CALL INIT / IM 1
//   0006  loop: EI / IN A,(01h) / HALT / CALL INTERRUPT / JR loop
//   000F  RET (the INTERRUPT of songs without one)
constexpr uint8_t kPlayer[] = {0xF3, 0xCD, 0x00, 0x00, 0xED, 0x56, 0xFB, 0xDB,
                               0x01, 0x76, 0xCD, 0x0F, 0x00, 0x18, 0xF7, 0xC9};
// The CALL opcodes sit at 0x0001 and 0x000A, each followed by its address, low byte first. These
// offsets must move with any change to kPlayer.
constexpr uint16_t kInitOperand = 0x0002;
constexpr uint16_t kInterruptOperand = 0x000B;
constexpr uint16_t kPlayerRet = 0x000F;
constexpr uint16_t kOldPlayerRet = 0x001B;  // also stands for "no INTERRUPT routine"
constexpr uint8_t kRet = 0xC9;

// AY register 7 after a silence: tones enabled, noise off; the zero levels
// keep every channel quiet.
constexpr uint8_t kSilentMixer = 0x38;

void PutWord(uint8_t* at, uint16_t w) {
  at[0] = static_cast<uint8_t>(w);
  at[1] = static_cast<uint8_t>(w >> 8);
}

}  // namespace

SS_BOARD_FACTORY(ZxayDriver, kTag, kSubtypes, kRecords);

// The frame timer has a fixed rate and is set here; the slice timer waits for Open, since its
// period needs the output rate. Update takes its speed from this class's own cpu_clock_, which can
// change while a song plays.
ZxayDriver::ZxayDriver() : ssBoardDriver(0.0), file_(new uint8_t[kFileLimit]()), memory_(new uint8_t[0x10000]()) {
  frame_timer_ = Own(new ssTimer(kFrameTimerId));
  frame_timer_->period = kFramePeriod;
  frame_timer_->due = frame_timer_->current + kFramePeriod;
  slice_timer_ = Own(new ssTimer(kSliceTimerId));
}

ZxayDriver::~ZxayDriver() {
  if (s98_) s98_->Close();
}

bool ZxayDriver::ReadFile(ssIfDriverConfig* config, std::string& source) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  source = entry ? entry->archive : std::string();
  if (entry && entry->IsFile()) {
    ssRawFile file;
    if (!file.Open(source)) {
      SetError(kErrorFileOpen, source);
      return false;
    }
    const int32_t got = file.Read(file_.get(), kFileLimit, -1, 0);
    if (got < 0) {
      SetError(kErrorFileRead, source);
      return false;
    }
    file_size_ = static_cast<size_t>(got);
    return true;
  }
  ssUnZip zip;
  if (!entry || !zip.Open(source)) {
    SetError(kErrorArchiveOpen, source);
    return false;
  }
  // Each code item is read to the start of file_, so with several the last one counts. With none
  // the result is still true, and Open's signature test gets an empty file.
  for (const ssRomEntry& item : entry->roms) {
    if (item.type != "code") continue;
    const int32_t got = zip.ReadFile(item.file, file_.get(), kFileLimit, 0, item.crc32);
    if (got < 0) {
      SetError(kErrorArchiveNotFound, item.file);
      zip.Close();
      return false;
    }
    file_size_ = static_cast<size_t>(got);
    source = item.file;  // errors name the member the file came from
  }
  zip.Close();
  return true;
}

// Only a plain file gets names made from its contents. A nameless song gets its index in hex, so
// song 10 becomes SOUND NO 0a.
void ZxayDriver::NameEntry(ssIfDriverConfig* config) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry || !entry->IsFile()) return;
  const ZxayFile file(file_.get(), file_size_);
  entry->name = "[ZXAY] " + file.Misc() + " / " + file.Author();
  for (int i = file.FirstSong(); i < file.SongCount(); ++i) {
    std::string name = file.SongName(i);
    if (name.empty()) {
      char buf[16];
      std::snprintf(buf, sizeof(buf), "SOUND NO %02x", i);
      name = buf;
    }
    entry->AddTitle(i, name);
  }
}

bool ZxayDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 64);
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", 160);
  const int use_classic_ssg = ssBoardOptionOr(config, "use_classic_ssg", 1);
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetTitle("ZX spectrum");
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
  }

  std::string source;
  if (!ReadFile(config, source)) return false;
  source_ = source;
  if (!ZxayFile(file_.get(), file_size_).HasSignature()) {
    SetError(kErrorInvalidFormat, source);
    return false;
  }
  // At 48000 Hz two samples make a period of about 42 microseconds.
  slice_timer_->period = double(kSliceSamples) / task.GetSettings().effective_sampling_rate();
  slice_timer_->due = slice_timer_->current + slice_timer_->period;
  NameEntry(config);

  if (info) info->AddChipName("AY-3-8912");
  psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, use_classic_ssg ? SS_ENGINE_CLASSIC : SS_ENGINE_FMSYN, 1, task.GetChipSettings()));
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_->SetVolume(0, 0, psg_mix);
  psg_->SetPan(100, 30, 70, 70, 30, 100);  // A left, B centre, C right
  task.AddChip(psg_);

  if (info) info->AddChipName("DAC");
  beeper_ = Own(new ssDAC());
  beeper_->Init();
  beeper_->SetVolume(0, 0, dac_mix);
  task.AddChip(beeper_);

  if (task.GetSettings().s98enable) {
    s98_ = Own(new S98Writer(kS98TickId, 10, 1000));
    s98_->AddDevice(S98Writer::kAY38910, static_cast<int32_t>(kPsgClock), 0, 0);
    s98_->Open(source);
  }
  playing_ = false;
  return true;
}

void ZxayDriver::InitCpu() {
  // Once opened_ is set, a new song only resets the Z80: the map stays valid because memory_ keeps
  // its address and Play rewrites its contents in place.
  if (opened_) {
    cpu_.Reset();
    return;
  }
  cpu_.Init(&z80_info, &stub_return_zero<int, int>);
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, 0xFFFF, memory_.get());
  cpumem_set_port_read(&ZxayDriver::PortRead);
  cpumem_set_port_write(&ZxayDriver::PortWriteHandler);
  StartCpu();
}

bool ZxayDriver::Play(int code) {
  // Stopping comes first, so a code that fails below also ends the song before it.
  Silence();
  playing_ = false;
  const ZxayFile file(file_.get(), file_size_);
  ZxaySong song;
  // A code the song table has no entry for plays nothing; a song entry the
  // file does not hold whole is damage.
  if (!file.ReadSong(code, song)) {
    if (code < 0 || code >= file.SongCount())
      SetError(kErrorText, "No song " + std::to_string(code) + " in " + source_);
    else
      SetError(kErrorInvalidFormat, source_);
    return false;
  }

  // ROM area of RETs, then 0xFF up to the screen, then RAM cleared.
  uint8_t* m = memory_.get();
  std::memset(m, kRet, 0x100);
  std::memset(m + 0x100, 0xFF, 0x4000 - 0x100);
  std::memset(m + 0x4000, 0x00, 0x10000 - 0x4000);
  std::memcpy(m, kPlayer, sizeof(kPlayer));

  ZxayFile::Block block{};
  bool first = true;
  // Blocks are copied in table order, so a later one overwrites an earlier one where they overlap.
  // A song with no INIT address starts at its first block.
  for (size_t entry = song.blocks; file.ReadBlock(entry, block); entry += ZxayFile::kBlockEntrySize) {
    std::memcpy(m + block.address, file_.get() + block.source, block.length);
    if (first && song.init == 0) song.init = block.address;
    first = false;
  }

  InitCpu();
  // The six pairs get the same value, so 0x12 and 0x34 load 0x1234 into each. This has to follow
  // InitCpu, whose reset could change the registers again.
  const int pair = song.high_register << 8 | song.low_register;
  for (int reg : {Z80_AF, Z80_BC, Z80_DE, Z80_HL, Z80_IX, Z80_IY}) cpu_set_int(&z80_info, CPU_INFO_REGISTER + reg, pair);
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_SP, song.stack);
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, 0x0000);

  // Patched after the block copies, so that a block loaded into low memory cannot overwrite these
  // bytes.
  PutWord(m + kInitOperand, song.init);
  // 0 and 0x001B both mean no routine; the CALL then lands on the RET at 0x000F and the loop just
  // waits for the next frame.
  if (song.interrupt == 0 || song.interrupt == kOldPlayerRet) song.interrupt = kPlayerRet;
  PutWord(m + kInterruptOperand, song.interrupt);
  m[0x0038] = kRet;  // IM 1: the interrupt only ends the HALT

  playing_ = true;
  if (s98_) s98_->Start();
  return true;
}

bool ZxayDriver::Stop() {
  Silence();
  if (s98_) s98_->Close();
  playing_ = false;
  return true;
}

// Writes to the chip directly and not through WriteAy, so the silence stays out of the S98 log.
void ZxayDriver::Silence() {
  if (psg_)
    for (int reg = 0; reg < 16; ++reg) {
      psg_->Write(0, reg);
      psg_->Write(1, reg == 7 ? kSilentMixer : 0);
    }
  if (beeper_) beeper_->WriteBit(0);
}

void ZxayDriver::Update(double step_seconds, double) {
  // The cast drops the fraction: 1 ms at 3546900 Hz is 3546 cycles.
  if (playing_) cpu_.Execute(static_cast<int>(step_seconds * cpu_clock_));
}

void ZxayDriver::OnTimer(int id) {
  if (id == kFrameTimerId && playing_) cpu_.PulseLine(0);
}

uint8_t ZxayDriver::PortRead(uint16_t) { return 0xFF; }

void ZxayDriver::PortWriteHandler(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(port, value);
}

void ZxayDriver::WriteAy(int port, int data) {
  if (psg_) psg_->Write(port, data);
  if (s98_) s98_->Write(0, port, data);
}

// While undecided, both machines' ports are tried, Spectrum first, so 0xF4FE drives the beeper.
// Once decided, the other machine's ports are ignored; Play and Stop leave the choice standing.
void ZxayDriver::WritePort(uint16_t port, uint8_t data) {
  const uint8_t low = port & 0xFF;
  const uint8_t high = port >> 8;
  if (port_mode_ != kCpc) {
    // 0xFFFD selects and 0xBFFD writes data; with A15 clear, as in 0x7FFD, the write is dropped
    // and settles nothing.
    if (low == 0xFD) {
      // Spectrum 128: A15 set, A14 selects register (1) or data (0).
      if (port >= 0xC000) {
        port_mode_ = kSpectrum;
        ay_register_ = data & 0x0F;
        WriteAy(0, ay_register_);
      } else if (port >= 0x8000) {
        port_mode_ = kSpectrum;
        WriteAy(1, data);
      }
      return;
    }
    if (low == 0xFE) {  // border colour and the beeper in bit 4
      port_mode_ = kSpectrum;
      if (beeper_) beeper_->WriteBit((data >> 4) & 1);
      return;
    }
  }
  if (port_mode_ != kSpectrum) {
    if (high == 0xF4) {  // PPI port A: the AY's data bus
      // Only a write to port A settles the CPC, not one to port C. The new Z80 clock counts from
      // the next Update.
      if (port_mode_ == kUndecided) {
        port_mode_ = kCpc;
        if (psg_) psg_->SetClock(kCpcPsgClock);
        cpu_clock_ = kCpcClock;
      }
      ppi_latch_ = data;
    } else if (high == 0xF6) {  // PPI port C: BDIR and BC1 in bits 7-6
      // To put 0x38 in register 7, the program sends 7 to port A and 0xC0 to port C, then 0x38 to
      // port A and 0x80 to port C. With bit 7 clear, as in 0x00 between the steps, nothing reaches
      // the AY.
      switch (data & 0xC0) {
        case 0x80: WriteAy(1, ppi_latch_); break;
        case 0xC0:
          ay_register_ = ppi_latch_ & 0x0F;
          WriteAy(0, ay_register_);
          break;
        default: break;
      }
    }
  }
}

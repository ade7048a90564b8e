/*
 * Runs a game's own music code on an emulated 80286 and turns play and stop requests into software
 * interrupts. Open reads the options, loads program and songs, starts the processor and the
 * YM2608, and then calls the game's initialise function. Play stops the current song, copies the
 * chosen slot into the machine's memory and calls the play function. Update gives the processor
 * its clocks, and the chip's timers raise a second interrupt. The processor state is global and
 * the bus functions are static, reaching the machine through instance_.
 */
#include "drivers/pcmachines/riverh98_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/cpu286/i286.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2608.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kPc98Tag = "pc98";
// The order is that of the Variant enum, which counts from 0, and of kCalls below.
constexpr const char* kSubtypes[] = {"rashin", "burai"};
constexpr RiverH98::Calls kCalls[] = {
    {0x0101, 0x0002, 0x0003},  // "rashin"
    {0x0000, 0x0001, 0x0002},  // "burai"
};

constexpr int kMusicVector = 0x40;
constexpr int kTimerVector = 0x14;
constexpr uint32_t kOpnaClock = 7987200;
// 0xF000 bytes, from 0x1000 up to the end of the 64 KB.
constexpr uint32_t kCodeRoom = RiverH98::kMemory - RiverH98::kCodeBase;
// Six HLT and a short jump back to the first.
constexpr uint8_t kIdleCode[] = {0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xEB, 0xF8};
// 0x1000 >> 4 is segment 0x0100, so the code's first byte is at offset 0 of that segment.
constexpr uint16_t kMusicSegment = RiverH98::kCodeBase >> 4;

#define RIVERHILL_RECORD(subtype, title)                                                  \
  {kPc98Tag, subtype, {title}, {{"code", "main memory"}, {"bgm", "BGM data", {"offset means BGM number"}}}, \
   {{"dataaddr", 22016, "music data load address"},                                       \
    {"filesize", 4096, "music data file size"},                                           \
    {"datamax", 64, "number of music data"},                                              \
    {"opna_mix", 256, "YM2608(TOTAL) mixing level"},                                      \
    {"fm_mix", 0, "YM2608(FM) mixing level"},                                             \
    {"ssg_mix", 0, "YM2608(SSG) mixing level"},                                           \
    {"rhy_mix", 0, "YM2608(Rhythm) mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    RIVERHILL_RECORD("rashin", "Riverhill / Ougon no rashinban / PC-9801"),
    RIVERHILL_RECORD("burai", "Riverhill / BURAI / PC-9801"),
    {},
};

#undef RIVERHILL_RECORD

// Sets a segment register together with its cached base, as a real-mode load does: 0x0100 gives
// base 0x1000. Setting the register alone would leave addresses formed from the old base.
void load_real_segment(int n, uint16_t v) {
  i286_state.sregs[n] = v;
  i286_state.bases[n] = static_cast<uint32_t>(v) << 4;
}

}  // namespace

RiverH98::Calls RiverH98::CallsOf(int variant) { return kCalls[variant == kBurai ? 1 : 0]; }

SS_BOARD_FACTORY_INDEXED(RiverH98, kPc98Tag, kSubtypes, kRecords, 0);

// The chip is only created here and gets its clock and sampling rate in Open. The memory starts as
// zeros, so whatever no "code" item fills reads as 0.
RiverH98::RiverH98(int variant)
    : variant_(variant),
      calls_(CallsOf(variant)),
      chip_(ssYM2608::Create(kTimerA, kTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings(), ssYM2608::kYM2608)),
      memory_(new uint8_t[kMemory]()) {}

// The pointer is cleared only if it still names this object, so destroying one player does not
// detach another that has taken its place.
RiverH98::~RiverH98() {
  if (instance_ == this) instance_ = nullptr;
}

// ---- The machine's bus -----------------------------------------------------------------

uint8_t RiverH98::Read8(uint32_t address) { return address < kMemory ? instance_->memory_[address] : 0xFF; }

// The low byte comes first. There is no wrap at the top: a word read at 0xFFFF takes its high byte
// from 0x10000, which reads as 0xFF.
uint16_t RiverH98::Read16(uint32_t address) {
  return static_cast<uint16_t>(Read8(address) | Read8(address + 1) << 8);
}

// Writes past the 64 KB are dropped, so a word written at 0xFFFF keeps its low byte only.
void RiverH98::Write8(uint32_t address, uint8_t value) {
  if (address < kMemory) instance_->memory_[address] = value;
}

void RiverH98::Write16(uint32_t address, uint16_t value) {
  Write8(address, static_cast<uint8_t>(value));
  Write8(address + 1, static_cast<uint8_t>(value >> 8));
}

// Only the YM2608's first register bank is wired: 0x188 register number and
// status, 0x18A data.
uint8_t RiverH98::In8(uint32_t port) {
  if (port == 0x188) return instance_->chip_->Read(0);
  if (port == 0x18A) return instance_->chip_->Read(1);
  return 0xFF;
}

// No device answers word access: reads give all ones and Out16 drops the value, even at the
// YM2608's ports.
uint16_t RiverH98::In16(uint32_t) { return 0xFFFF; }

void RiverH98::Out8(uint32_t port, uint8_t value) {
  if (port == 0x188) instance_->chip_->Write(0, value);
  else if (port == 0x18A) instance_->chip_->Write(1, value);
}

void RiverH98::Out16(uint32_t, uint16_t) {}

// ---- Open --------------------------------------------------------------------------

bool RiverH98::ReadOptions(ssIfDriverConfig* config) {
  // A negative address becomes a very large unsigned one, which CopySlot then finds outside the
  // memory.
  load_address_ = static_cast<uint32_t>(ssBoardOptionOr(config, "dataaddr", 0x5600));
  const int32_t filesize = ssBoardOptionOr(config, "filesize", 4096), datamax = ssBoardOptionOr(config, "datamax", 64);
  // Both are signed in a title: a negative one, or a product past the
  // bound, would wrap into a small or huge allocation.
  if (filesize < 0 || datamax < 0) {
    SetError(kErrorText, "Invalid option: negative filesize or datamax");
    return false;
  }
  // The product is formed in 64 bits, so it cannot wrap before it is compared.
  if (static_cast<uint64_t>(filesize) * static_cast<uint64_t>(datamax) > HostPortProtocol::kMaxBankBytes) {
    SetError(kErrorText, "Invalid option: filesize x datamax is too large");
    return false;
  }
  slot_size_ = static_cast<uint32_t>(filesize);
  slot_count_ = static_cast<uint32_t>(datamax);
  // At least one byte is allocated even when a count or size is 0. SlotLoaded then refuses every
  // slot if there are none.
  loaded_.reset(new uint8_t[slot_count_ ? slot_count_ : 1]());
  slots_.reset(new uint8_t[std::max<size_t>(size_t(slot_size_) * slot_count_, 1)]());
  return true;
}

// Program and song files have no fixed size: a member that gave bytes is
// whole; one missing or empty is named in the warnings.
bool RiverH98::LoadItems(ssIfDriverConfig* config) {
  ssBoardLoadReport report(*this);
  ssUnZip zip;
  if (!report.OpenArchives(config, zip)) return false;
  // For a member that gave bytes, the expected size is the size read, so a short file is not noted
  // as incomplete. Otherwise the whole room is given as expected.
  auto note = [&report](const ssRomEntry& item, int32_t got, size_t room, bool program) {
    report.Note(item, got, got > 0 ? static_cast<size_t>(got) : room, program);
  };
  for (const ssRomEntry& item : static_cast<ssDriverConfig*>(config)->roms) {
    const uint32_t offset = item.offset;
    if (item.type == "code") {
      if (offset >= kCodeRoom) {
        report.NoteOutside(item, "code", true);
        continue;
      }
      // The room shrinks with the offset: at 0x100 it is 0xEF00 bytes, so a long member cannot run
      // past the machine's memory.
      const uint32_t room = kCodeRoom - offset;
      note(item, zip.ReadFile(item.file, memory_.get() + kCodeBase + offset, room, static_cast<int32_t>(room), item.crc32),
           room, true);
    } else if (item.type == "bgm") {
      // For songs the offset is a slot number, not a byte position: with 64 slots, 0 to 63 are
      // accepted.
      if (offset >= slot_count_) {
        report.NoteOutside(item, "bgm");
        continue;
      }
      // Marked before the read, so a song whose member is missing still counts as loaded and plays
      // as a slot of zeros.
      loaded_[offset] = 1;
      if (slot_size_ == 0) continue;
      note(item,
           zip.ReadFile(item.file, slots_.get() + size_t(offset) * slot_size_, slot_size_,
                        static_cast<int32_t>(slot_size_), item.crc32),
           slot_size_, false);
    }
  }
  zip.Close();
  return report.ProgramLoaded();
}

void RiverH98::StartMachine() {
  // Static, because the processor core is given the table's address and uses it after this
  // function has returned.
  static const I286HostCallbacks kCallbacks{&RiverH98::Read8, &RiverH98::Read16, &RiverH98::Write8,
                                            &RiverH98::Write16, &RiverH98::In8, &RiverH98::In16,
                                            &RiverH98::Out8, &RiverH98::Out16, nullptr};
  i286_initialize();
  i286_set_host_callbacks(&kCallbacks);
  i286_reset();
}

// The order matters: the options size the slots that LoadItems fills, and the chip and the
// interrupt vector must be ready before the first Call, since the game's code runs there.
bool RiverH98::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "RIVER HILL (PC-98)", driver_cpu::kI80286, driver_cpu::kNone, "YM2608");
  if (!ReadOptions(config)) return false;
  const ssSettings& settings = task.GetSettings();
  const int opna_mix = ssBoardOptionOr(config, "opna_mix", 256), fm_mix = ssBoardOptionOr(config, "fm_mix", 0), ssg_mix = ssBoardOptionOr(config, "ssg_mix", 0),
            rhy_mix = ssBoardOptionOr(config, "rhy_mix", 0);
  const int fm_gain = ssBoardOptionOr(config, "romeo_ym2608_gain_fm", settings.romeo_ym2608_gain_fm);
  const int rhythm_gain = ssBoardOptionOr(config, "romeo_ym2608_gain_rhythm", settings.romeo_ym2608_gain_rhythm);
  if (!LoadItems(config)) return false;
  StartMachine();

  chip_->Init(kOpnaClock, task.GetSettings().effective_sampling_rate());
  chip_->SetVolume(0, 0, opna_mix);
  chip_->SetPartVolume(0, fm_mix);
  chip_->SetPartVolume(1, ssg_mix);
  chip_->SetPartVolume(2, rhy_mix);
  chip_->SetRealChipFmGain(fm_gain);
  chip_->SetRealChipRhythmGain(rhythm_gain);
  task.AddChip(chip_.get());

  // Vector 0x40 at 0100:0000, the game's music entry.
  const uint32_t vector = kMusicVector * 4;
  // A real-mode vector is an offset and then a segment, low bytes first, so 0x100 to 0x103 hold 00
  // 00 00 01.
  memory_[vector] = 0x00;
  memory_[vector + 1] = 0x00;
  memory_[vector + 2] = static_cast<uint8_t>(kMusicSegment);
  memory_[vector + 3] = static_cast<uint8_t>(kMusicSegment >> 8);
  std::memcpy(memory_.get() + kIdleLoop, kIdleCode, sizeof kIdleCode);

  // With SS and CS at 0, the stack and instruction offsets below are plain memory addresses.
  load_real_segment(I286_SS, 0);
  load_real_segment(I286_CS, 0);
  // The stack grows down from just below the game's code, with 0x9F8 bytes before it would reach
  // the idle loop's end at 0x0608.
  i286_state.sp = static_cast<uint16_t>(kCodeBase);
  i286_state.ip = static_cast<uint16_t>(kIdleLoop);
  // Copied after the segment loads above, so that the bases for effective addresses agree with the
  // new segments.
  i286_state.ea_ss_base = i286_state.ss_base;
  i286_state.ea_ds_base = i286_state.ds_base;
  // The interrupt pushes the flags, so an IRET from the game's code brings the enabled state back.
  i286_state.flags = static_cast<uint16_t>(i286_state.flags | I286_IF);
  Call(calls_.init);
  return true;
}

// ---- Running -----------------------------------------------------------------------

void RiverH98::Call(uint16_t ax) {
  i286_state.ax = ax;
  i286_interrupt(kMusicVector);
  RunStep();
}

void RiverH98::RunStep() {
  i286_execute(kCallClocks);
  registers_.KeepI286();
}

// "burai" is initialised again after each stop (AX 2, then 0), while "rashin" gets its stop call
// alone (AX 3).
void RiverH98::StopSequence() {
  Call(calls_.stop);
  if (variant_ == kBurai) Call(calls_.init);
}

void RiverH98::CopySlot(uint32_t slot) {
  // The song goes to 0x1000 + load address; whatever would land past the
  // 64 KB is dropped.
  const uint64_t destination = uint64_t(kCodeBase) + load_address_;
  // The sum is 64-bit because in 32 bits a load address of 0xFFFFF000 would wrap to 0 and pass
  // this test. The default 0x5600 gives 0x6600, which leaves 0x9A00 bytes, enough for a whole
  // 4096-byte slot.
  if (destination >= kMemory) return;
  const size_t length = static_cast<size_t>(std::min<uint64_t>(slot_size_, kMemory - destination));
  std::memcpy(memory_.get() + destination, slots_.get() + size_t(slot) * slot_size_, length);
}

// Both arguments are ignored: each update runs the same number of clocks.
void RiverH98::Update(double, double) {
  RunStep();
}

// Both timers share one vector. This only enters the handler; its instructions run in the next
// RunStep.
void RiverH98::OnTimer(int id) {
  if (id == kTimerA || id == kTimerB) i286_interrupt(kTimerVector);
}

// Code 0 stops, so slot 0 cannot be played. A slot that is not loaded leaves the current song
// running and still returns true; a negative code becomes a huge slot number and ends the same
// way.
bool RiverH98::Play(int code) {
  if (code == 0) {
    StopSequence();
    return true;
  }
  const auto slot = static_cast<uint32_t>(code);
  if (!SlotLoaded(slot)) return true;
  // Stopping first keeps the copy from overwriting the data of a song still being played.
  StopSequence();
  CopySlot(slot);
  Call(calls_.play);
  return true;
}

bool RiverH98::Stop() {
  StopSequence();
  return true;
}

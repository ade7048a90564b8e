/*
 * Plays a title by running its own 6809 program against emulated FM-7 registers. Play leaves a
 * sound code and a command in the mailbox; the program polls 0xFD58, then writes a song number to
 * 0xFD59, which copies that song into main memory and ends the command. Register traffic goes
 * through two latches and a mode to WriteChips, which feeds the chip and the S98 log alike. Timers
 * and the OPN pull status bits low, and UpdateLine turns those bits into the IRQ line. Open has to
 * read the options before it allocates the song tables, and fill memory before InitCpu starts the
 * program.
 */
#include "drivers/fm7/fm7_driver.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kFm7Tag = "fm7";
constexpr const char* kFm77avTag = "fm77av";
constexpr const char* kSubtype = "generic";

#define FM7_FILES \
  {{"code", "main memory"}, {"irom", "initial rom"}, {"bgm", "BGM data", {"offset means BGM number"}}}
#define FM7_COMMON_OPTIONS                                                                                  \
  {"init_pc", 0, "initial procedure address"}, {"mdata_addr", 16384, "music data load address"},            \
      {"mdata_size", 8192, "music data size"}, {"mfile_size", 8192, "music data file size"},                \
      {"mdata_num", 64, "number of music data"}

const ssDriverTypeRecord kRecords[] = {
    {kFm7Tag, kSubtype, {"Fujitsu FM-7 / FM-77"}, FM7_FILES,
     {FM7_COMMON_OPTIONS, {"psg_mix", 256, "AY-3-8910 mixing level"}}},
    {kFm77avTag, kSubtype, {"Fujitsu FM77AV"}, FM7_FILES,
     {FM7_COMMON_OPTIONS, {"opn_mix", 256, "YM2203 mixing level"}, {"ssg_mix", 136, "YM2203 SSG mixing level"}}},
    {},
};

#undef FM7_FILES
#undef FM7_COMMON_OPTIONS

constexpr uint16_t kIoStart = 0xFD00;
constexpr uint16_t kBootStart = 0xFE00;
constexpr uint16_t kBootEnd = 0xFFEF;
constexpr uint8_t kRts = 0x39;
constexpr uint16_t kRomWindow = 0x6000;
constexpr uint16_t kCodeBytes = 0xFD59;  // 0xFD59-0xFD5C: the sound code's four bytes

// Port 0xFD0D passes on only two bits of a command, so kCmdStatus and kCmdJoystick can arrive
// through 0xFD15 alone.
enum : uint8_t { kCmdInactive = 0, kCmdRead = 1, kCmdWrite = 2, kCmdAddress = 3, kCmdStatus = 4, kCmdJoystick = 9 };

// The OPN prescaler registers: selecting one is followed by a data write.
bool IsPrescalerRegister(uint8_t reg) { return reg >= 0x2D && reg <= 0x2F; }

}  // namespace

void FM7Driver::Register(ssDriverRegistry& registry) {
  // kRecords already describes both tags, so the second registration brings no records.
  registry.Register(kFm77avTag, &FM7Driver::Create, kRecords);
  registry.Register(kFm7Tag, &FM7Driver::Create, nullptr);
}

// Each tag is matched against a list of one subtype, so a match is index 0. Any other
// configuration yields null.
ssSoundDriver* FM7Driver::Create(ssIfDriverConfig* config) {
  static const char* const kAv[] = {kSubtype};
  Model model;
  if (ssBoardMatchSubtype(config, kFm7Tag, kAv, 1) == 0) model = kFM7;
  else if (ssBoardMatchSubtype(config, kFm77avTag, kAv, 1) == 0) model = kFM77AV;
  else return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new FM7Driver(model); });
}

// The base gets a clock of 0 because Update passes `clock_` itself, which the program can change
// while it runs.
FM7Driver::FM7Driver(Model model)
    : Fm7Board(0.0), model_(model), rom_(new uint8_t[kRomSize]()) {
  // Fills 0xFE00-0xFFEF, 496 bytes, with the 6809's RTS opcode, so a call into the boot area
  // returns at once unless a "code" item loads something there. The vectors from 0xFFF0 up stay
  // zero until loaded.
  std::memset(ram_.get() + kBootStart, kRts, kBootEnd - kBootStart + 1);
}

bool FM7Driver::ReadOptions(ssIfDriverConfig* config) {
  const int32_t addr = ssBoardOptionOr(config, "mdata_addr", 0x4000), size = ssBoardOptionOr(config, "mdata_size", 0x2000),
                file = ssBoardOptionOr(config, "mfile_size", 0x2000), num = ssBoardOptionOr(config, "mdata_num", 64);
  init_pc_ = static_cast<uint16_t>(ssBoardOptionOr(config, "init_pc", 0));
  // The song table's sizes come from the title: negative ones and an area
  // beyond the limit are refused rather than wrapped.
  const std::pair<const char*, int32_t> counted[] = {{"mdata_size", size}, {"mfile_size", file}, {"mdata_num", num}};
  for (const auto& [name, value] : counted) {
    if (value < 0) {
      SetError(kErrorText, "Invalid option: " + std::string(name) + "=" + std::to_string(value) + " is negative");
      return false;
    }
  }
  mdata_addr_ = static_cast<uint16_t>(addr);
  mdata_size_ = static_cast<uint16_t>(size);
  mfile_size_ = static_cast<uint16_t>(file);
  mdata_num_ = static_cast<uint32_t>(num);
  // Computed in 64 bits so the product cannot wrap before the limit test. The defaults give 8192 *
  // 64 + 8192 = 532480 bytes; the extra `mdata_size_` leaves room for a copy that starts at the
  // last song and runs past its slot.
  const uint64_t area = uint64_t(mfile_size_) * mdata_num_ + mdata_size_;
  if (area > kSongAreaLimit) {
    SetError(kErrorText, "Invalid option: mdata_num x mfile_size is too large");
    return false;
  }
  song_area_ = static_cast<size_t>(area);
  return true;
}

// Needs ReadOptions' results and both song tables allocated. An archive that won't open or a
// member that can't be read fails the load; items outside their area are reported and skipped.
bool FM7Driver::LoadItems(ssIfDriverConfig* config, const std::string& archives) {
  ssUnZip zip;
  if (!zip.Open(archives)) {
    SetError(kErrorArchiveOpen, archives);
    return false;
  }
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry) return true;
  for (const ssRomEntry& item : entry->roms) {
    // As an unsigned value a negative offset becomes huge, so the single upper bound tests below
    // reject it too.
    const uint32_t offset = static_cast<uint32_t>(item.offset);
    int32_t got = 0;
    size_t room = 0;
    if (item.type == "code") {
      // The whole file, cut at the end of the address space.
      const int32_t size = zip.GetFileSize(item.file, item.crc32);
      if (size < 0) got = -1;
      else if (offset < 0x10000)
        got = zip.ReadFile(item.file, ram_.get() + offset, room = 0x10000 - offset, size, item.crc32);
      else
        ssBoardLoadReport(*this).NoteOutside(item, "code", true);
    } else if (item.type == "irom") {
      got = zip.ReadFile(item.file, rom_.get(), room = kRomSize, static_cast<int32_t>(kRomSize), item.crc32);
    } else if (item.type == "bgm") {
      if (offset >= mdata_num_) {
        ssBoardLoadReport(*this).NoteOutside(item, "bgm");
        continue;
      }
      // Set before the read, so with an `mfile_size_` of 0 the song still counts as present and
      // RequestSong can answer it.
      song_present_[offset] = 1;
      if (mfile_size_ == 0) continue;
      got = zip.ReadFile(item.file, songs_.get() + size_t(offset) * mfile_size_, room = mfile_size_, mfile_size_,
                         item.crc32);
    } else {
      continue;
    }
    if (got < 0) {
      SetError(kErrorFileOpen, item.file);
      return false;
    }
    // Programs and songs have any length: an empty member is named.
    if (got == 0 && room != 0) ssBoardWarnMember(*this, item, 0, room);
  }
  zip.Close();
  return true;
}

// The flag is cleared together with the processor's remembered lines so that UpdateLine's idea of
// the line matches. The program counter is set last, because the reset inside StartFm7Cpu loads it
// from the vector.
void FM7Driver::InitCpu() {
  line_asserted_ = false;
  StartFm7Cpu(kIoStart);
  cpu_set_int(&m6809_info, CPU_INFO_REGISTER + M6809_PC, init_pc_);
}

bool FM7Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), model_ == kFM7 ? "FM-7" : "FM77AV", driver_cpu::kM6809, driver_cpu::kNone,
                  model_ == kFM7 ? "AY-3-8910" : "YM2203");
  // One chip exists per model and the other pointer stays null; the rest of the class tests the
  // pointers to find out which to drive.
  if (model_ == kFM7) {
    psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
  } else {
    opn_ = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
    // Starts with the long period because `retrace_` starts false.
    retrace_timer_ = OwnTimer(kRetraceTimerId, kRetraceOff);
  }
  step_timer_ = OwnTimer(kStepTimerId, kStepPeriod);
  // OnTimer has no case for this id, so its expiry changes no state in the driver.
  fine_timer_ = OwnTimer(kFineTimerId, 1.0 / 3000.0);

  if (!ReadOptions(config)) return false;
  // Zeroed, so no song is present until loaded; a count or area of 0 still gets one byte.
  song_present_.reset(new uint8_t[mdata_num_ ? mdata_num_ : 1]());
  songs_.reset(new uint8_t[song_area_ ? song_area_ : 1]());

  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  const std::string archives = entry ? entry->archive : std::string();
  if (!LoadItems(config, archives)) return false;
  if (task.GetSettings().s98enable) {
    s98_ = new S98Writer(kS98TickId, 10, 1000);
    s98_->AddDevice(model_ == kFM7 ? S98Writer::kAY38910 : S98Writer::kYM2203, kChipClock, 0, 0);
    s98_->Open(archives);
  }
  InitCpu();

  if (psg_) {
    task.StartChip(psg_, ssBoardOptionOr(config, "psg_mix", 256), kChipClock, 0, 0);
  }
  if (opn_) {
    // The type record names the FM level `opn_mix`; `fm_mix` overrides it.
    const int fm_mix = ssBoardOptionOr(config, "fm_mix", ssBoardOptionOr(config, "opn_mix", 256));
    opn_->Init(kChipClock, task.GetSettings().effective_sampling_rate());
    opn_->SetVolume(0, 0, fm_mix);
    opn_->SetVolume(1, 0, ssBoardOptionOr(config, "ssg_mix", 136));
    opn_->SetRealChipFmGain(ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm));
    // The chip reports the end of its interrupt to OnTimer under this id, which raises the status
    // bit again.
    opn_->SetIrqTarget(this, kOpnRelease);
    task.AddChip(opn_);
    // The YM2203 picks its prescaler by the register number selected, not by the data, so 0 is
    // written; the order matters because the later selection builds on the earlier one.
    for (uint8_t reg : {uint8_t(0x2D), uint8_t(0x2E)}) {
      opn_->Write(0, reg);
      opn_->Write(1, 0);
      if (s98_) {
        s98_->Write(0, 0, reg);
        s98_->Write(0, 1, 0);
      }
    }
  }
  return true;
}

// `clock_` is read anew for each step, so a switch through 0xFD93 counts from the next one.
void FM7Driver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, clock_);
}

// The status bits are active low: a zero in the low four asserts the IRQ. From 0xFF, a step expiry
// gives 0xFB and asserts; reading 0xFD03 restores 0xFF and clears. `line_asserted_` limits calls
// to the processor to real changes. `mask_` plays no part here, so masking does not withdraw an
// interrupt already pending.
void FM7Driver::UpdateLine() {
  if ((status_ & 0x0F) == 0x0F) {
    if (line_asserted_) {
      line_asserted_ = false;
      cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
    }
  } else if (!line_asserted_) {
    line_asserted_ = true;
    cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
  }
}

void FM7Driver::OnTimer(int id) {
  switch (id) {
    case kStepTimerId:
      // `mask_` starts at 0, so no step interrupt occurs until the program sets this bit through
      // 0xFD02.
      if (mask_ & kStatusStep) {
        status_ &= static_cast<uint8_t>(~kStatusStep);
        UpdateLine();
      }
      break;
    // Both OPN timers share one unmasked status bit. Reading 0xFD03 does not restore it; only
    // kOpnRelease does.
    case kOpnTimerA:
    case kOpnTimerB:
      status_ &= static_cast<uint8_t>(~kStatusOpn);
      UpdateLine();
      break;
    case kOpnRelease:
      status_ |= kStatusOpn;
      UpdateLine();
      break;
    case kRetraceTimerId:
      retrace_ = !retrace_;
      if (retrace_timer_) {
        // The scheduler has already moved the due time by the old period.
        const double next = retrace_ ? kRetraceOn : kRetraceOff;
        // Shifting by the difference makes the new phase last its own period from now. Entering
        // retrace moves the due time about 14.1 ms earlier, so the next flip comes 0.51 ms after
        // this one.
        retrace_timer_->due += next - retrace_timer_->period;
        retrace_timer_->period = next;
      }
      break;
    default: break;
  }
}

// The code goes in lowest byte first: 0x00012345 becomes 45 23 01 00 at 0xFD59-0xFD5C. Storing
// directly in `ram_` bypasses Write, where 0xFD59 would be taken for a song request.
bool FM7Driver::Play(int code) {
  const auto c = static_cast<uint32_t>(code);
  for (int i = 0; i < 4; ++i) ram_[kCodeBytes + i] = static_cast<uint8_t>(c >> (8 * i));
  command_ = 1;
  if (s98_) s98_->Start();
  return true;
}

// Only posts command 2 for the program to find at 0xFD58; nothing here writes to the chips.
bool FM7Driver::Stop() {
  command_ = 2;
  if (s98_) s98_->Close();
  return true;
}

// Covers 0x6000-0x7FFF. Until the first write to 0xFD10 the window shows main memory, as mapped by
// StartFm7Cpu.
void FM7Driver::MapInitiateRom(bool rom) {
  const uint8_t* base = rom ? rom_.get() : ram_.get() + kRomWindow;
  cpumem_map_rom(kRomWindow, kRomWindow + kRomSize - 1, base);
}

// Selects the register before sending its data; the log receives the same pair in the same order.
void FM7Driver::WriteChips(uint8_t reg, uint8_t value) {
  if (psg_) {
    psg_->Write(0, reg);
    psg_->Write(1, value);
  }
  if (opn_) {
    opn_->Write(0, reg);
    opn_->Write(1, value);
  }
  if (s98_) {
    s98_->Write(0, 0, reg);
    s98_->Write(0, 1, value);
  }
}

// Selecting a register only latches it, and the chip sees it with the next data. The prescaler
// registers act on selection alone and a program may send no data, so 0x2E goes out at once as the
// pair 0x2E, 0.
void FM7Driver::SetAddress(uint8_t reg) {
  register_latch_ = reg;
  if (opn_ && IsPrescalerRegister(reg)) WriteChips(reg, 0);
}

void FM7Driver::Command(uint8_t command) {
  switch (command) {
    case kCmdInactive:
    case kCmdStatus:
    case kCmdJoystick: break;
    case kCmdRead:
      if (psg_) {
        psg_->Write(0, register_latch_);
        // The value is latched when the command arrives; later reads of the data port return this
        // copy.
        data_latch_ = psg_->Read();
      }
      if (opn_) {
        opn_->Write(0, register_latch_);
        data_latch_ = opn_->Read(1);
      }
      break;
    case kCmdWrite: WriteChips(register_latch_, data_latch_); break;
    case kCmdAddress: SetAddress(data_latch_); break;
    default: return;  // 5-8 and 10-15 change nothing
  }
  // The mode outlives the command: left at kCmdWrite or kCmdAddress, it makes each further write
  // to the data port act at once. Unknown commands return earlier and keep the old mode.
  mode_ = command;
}

// Ends the pending command, with 0xFF doing so without a copy. An unknown or absent song leaves
// `command_` set, so the program's next poll finds the same request.
void FM7Driver::RequestSong(uint8_t number) {
  if (number == 0xFF) {
    command_ = 0;
    return;
  }
  if (number >= mdata_num_ || !song_present_[number]) return;
  // The copy stays below the I/O page and inside the song area.
  const size_t from = size_t(number) * mfile_size_;
  if (from < song_area_ && mdata_addr_ < kIoStart) {
    // With the defaults, song 3 starts at 24576 and the limits are 8192, 48384 and 507904, so 8192
    // bytes are copied.
    const size_t n = std::min({size_t(mdata_size_), size_t(kIoStart - mdata_addr_), song_area_ - from});
    std::memcpy(ram_.get() + mdata_addr_, songs_.get() + from, n);
  }
  command_ = 0;
}

void FM7Driver::Write(uint16_t address, uint8_t value) {
  // On the FM-7 `boot_writable_` never changes, so this area stays protected from the program; the
  // vectors at 0xFFF0-0xFFFF can be written regardless.
  if (address >= kBootStart && address <= kBootEnd && !boot_writable_) return;
  // Registers without a case in Read give back this stored byte.
  ram_[address] = value;
  switch (address) {
    case 0xFD02:
      mask_ = value;
      UpdateLine();
      break;
    case 0xFD0D: Command(value & 0x03); break;
    case 0xFD15: Command(value & 0x0F); break;
    case 0xFD0E:
    case 0xFD16:
      data_latch_ = value;
      if (mode_ == kCmdWrite) WriteChips(register_latch_, value);
      else if (mode_ == kCmdAddress) SetAddress(value);
      break;
    case 0xFD10:
      if (model_ == kFM77AV) MapInitiateRom(value == 0);
      break;
    // The store above has already replaced the lowest byte of the sound code with the song number,
    // so a program needing that byte must read it first.
    case 0xFD59: RequestSong(value); break;
    case 0xFD93:
      if (model_ == kFM77AV) {
        clock_ = (value & 0x80) ? kClockSlow : kClockFast;
        boot_writable_ = value & 0x01;
      }
      break;
    default: break;
  }
}

uint8_t FM7Driver::Read(uint16_t address) {
  switch (address) {
    case 0xFD03: {
      // The caller gets the status from before the read, while the read itself acknowledges the
      // step interrupt.
      const uint8_t s = status_;
      status_ |= kStatusStep;
      UpdateLine();
      return s;
    }
    case 0xFD04: return 3;
    case 0xFD0E:
    case 0xFD16:
      if (address == 0xFD16 && !opn_) return 0xFF;
      if (mode_ == kCmdStatus) return opn_ ? opn_->Read(0) : (psg_ ? psg_->Read() : 0xFF);
      return data_latch_;
    case 0xFD12: return model_ == kFM77AV && retrace_ ? 0xFE : 0xFF;
    case 0xFD15: return 0xFF;
    // Exposes the OPN bit alone: a status of 0xF3 reads as 0xF7, with bit 3 low.
    case 0xFD17: return model_ == kFM77AV ? (status_ | 0xF7) : 0xFF;
    case 0xFD58:
      // A program polling for work gives up the rest of its slice. The read leaves `command_`
      // unchanged; RequestSong is what clears it.
      cpu_.EndSlice();
      return command_;
    default: return ram_[address];
  }
}

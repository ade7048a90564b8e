/*
 * Emulates the V25 sound program against the YM2151 and MSM6295, using one table row per board for
 * clocks, addresses and boot style. Open loads the regions, prepares the shared RAM, maps and
 * resets the V25, starts the chips and, where the table asks for it, lets the 68000 boot the V25.
 * Afterwards Update runs the V25 alone, while Play and Stop leave requests in the shared RAM.
 * Static memory handlers find the board through instance_; the 68000's handlers work on the same
 * shared bytes as the V25's, which is how the two processors meet during the boot.
 */
#include "drivers/toaplan/toaplan_tp_driver.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/env/timer/emutimer.h"
#include "cpu/kit/m68000/m68000.h"
#include "cpu/kit/v30/v30.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "toaplan";
constexpr const char* kSubtypes[] = {"tp"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "tp",
        {"TOAPLAN TP-XXX SYSTEM"},
        {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
        {
            {"opm_mix", 160, "YM2151 mixing level"},
            {"pcm_mix", 96, "MSM6295 mixing level"},
            {"subtype", 0, "driver subtype"},
        },
    },
    {},
};

constexpr int kOpmMix = 160;
constexpr int kPcmMix = 96;

constexpr int kV25Slot = 0;
constexpr int kMainSlot = 1;

// What sets one board apart from the others.
struct Board {
  bool swap_code;         // the 68000 program's bytes swapped in pairs
  int v25_clock;          // Hz
  int oki_rate;           // Hz; 0: no MSM6295
  uint32_t command_entry;  // V25 linear address Play calls
  bool boot_through_main;  // the game's 68000 program loads and releases the V25
  uint32_t window_start, window_end;  // the 68000's view of the shared RAM
  // The V25 is let go when a release write has at least one of these bits set.
  uint32_t release_mask;
};

// The row number is the "subtype" option, so the order is fixed. The window and the release mask
// matter to the rows that boot through the 68000.
constexpr Board kBoardTable[ToaplanTPDriver::kBoards] = {
    {true, 16000000, 24242, 0xA0051, false, 0x210000, 0x21FFFF, 0xFF},
    {true, 12500000, 7891, 0xA0175, true, 0x210000, 0x21FFFF, 0x20},
    {false, 16000000, 7575, 0xA015D, false, 0x210000, 0x21FFFF, 0xFF},
    {true, 10000000, 0, 0xA0175, true, 0x210000, 0x21FFFF, 0x10},
    {true, 16000000, 7575, 0xA02E8, true, 0x280000, 0x28FFFF, 0x08},
};

// Board 0 keeps the V25 program at the top of the 68000's ROM; the driver
// copies it to the shared RAM in the 68000's place.
constexpr size_t kV25ProgramSource = 0x7A000;
// The program block ends at 0x7A000 + 0x5E00 = 0x7FE00, where the vector block begins, and that
// one ends with the 512 KB code region.
constexpr size_t kV25ProgramBytes = 0x5E00;
constexpr size_t kV25VectorSource = 0x7FE00;
// The vectors land in the last 512 bytes of the shared RAM. The V25 starts at 0xFFFF0, which the
// top mirror maps to offset 0x7FF0, filled from code offset 0x7FFF0.
constexpr size_t kV25VectorTarget = 0x7E00;
constexpr size_t kV25VectorBytes = 0x200;

// The V25's sixteen 32 KB mirrors of the shared RAM (board 2: of its ROM).
constexpr uint32_t kMirrorBase = 0x80000;
constexpr uint32_t kMirrorSize = 0x8000;
// Sixteen times 0x8000 fills 0x80000 to 0xFFFFF, the upper half of the V25's 1 MB space.
constexpr int kMirrors = 16;
constexpr uint32_t kWatchStart = 0x7000;  // reads from here on go through the watch handler

// The 68000's map.
constexpr uint32_t kMainWorkStart = 0x100000;
constexpr uint32_t kMainIoStart = 0x200000;
constexpr uint32_t kReleaseLatch = 0x700000;
constexpr uint32_t kReleaseLatchEnd = 0x70FFFF;
// Both poll addresses are the mailbox seen through a window: (0x21F001 - 0x210000) >> 1 = 0x7800,
// and 0x28F001 gives the same with board 4's window.
constexpr uint32_t kReadyPoll1 = 0x21F001;
constexpr uint32_t kReadyPoll4 = 0x28F001;
constexpr uint32_t kReleaseAddress = 0x20001D;
constexpr uint8_t kReadyStatus = 0xFF;
constexpr uint8_t kPatchStatus = 0xAA;
constexpr uint32_t kPatchOffset = 0x198;
constexpr uint8_t kPatch[] = {0x6F, 0xF8, 0x00};

// The registers Play keeps: the instruction pointer, the eight general
// registers, the flags and the four segment registers.
constexpr int kFirstKept = V30_PC;
// Play walks the register ids from first to last as one range, so the ids to be kept must lie
// between these two.
constexpr int kLastKept = V30_DS0;

}  // namespace

SS_BOARD_FACTORY(ToaplanTPDriver, kTag, kSubtypes, kRecords);

// The board number is not known until Open, so both chips are created here even if the board turns
// out to have no MSM6295. Separate slots keep the two processors' memory maps apart.
ToaplanTPDriver::ToaplanTPDriver() {
  opm_ = ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings());
  oki_ = new ssMSM6295();
  v25_.SetSlot(kV25Slot);
  main_.SetSlot(kMainSlot);
}

ToaplanTPDriver::~ToaplanTPDriver() {
  // The two flags limit Exit to processors that were really initialised, since Open can fail
  // before either exists. BootThroughMain clears main_ready_ itself once it has shut the 68000
  // down.
  if (opened_) v25_.Exit();
  if (main_ready_) main_.Exit();
  cpumem_select_cpu(kV25Slot);
  emutimer_free_all();
  delete oki_;
  delete opm_;
  instance_ = nullptr;
}

bool ToaplanTPDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssDriverInfo* info = task.GetDriverInfo();
  ssBoardDescribe(info, "TOAPLAN2", driver_cpu::kV25, driver_cpu::kNone, "YM2151");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  board_ = ssBoardOptionOr(config, "subtype", 0);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);
  // Without a board the V25 has no clock to keep time by.
  if (board_ < 0 || board_ >= kBoards) {
    SetError(kErrorText, "Unknown board subtype " + std::to_string(board_) + " (the boards are 0 to 4)");
    return false;
  }

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), true},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // This needs the loaded code region, because it swaps and copies its bytes, and it must precede
  // MapV25 and the timer setup, which use the board's values.
  SetBoard();

  MapV25();
  v25_icount_ = cpu_get_info(&v25_info, CPU_INFO_CYCLE_COUNTER).icount;
  // The timer service starts before the V25 is initialised and reset because the processor's
  // on-chip timers depend on it.
  emutimer_init(v25_clock_, v25_icount_, 1.0);
  v25_.InitWithAck(&v25_info, &stub_return_zero<int, int>);
  v25_.Reset();
  // Set before the boot below, so that the destructor still shuts the V25 down when that boot
  // fails.
  opened_ = true;

  if (info && oki_rate_ != 0) info->AddChipName("MSM6295");
  // The chips are ready before the boot because the V25 program can already write to them there.
  StartChips(opm_mix, pcm_mix, gain_fm);

  if (kBoardTable[board_].boot_through_main && !BootThroughMain()) {
    SetError(kErrorText, "The 68000 program did not report the sound processor ready");
    return false;
  }
  return true;
}

void ToaplanTPDriver::SetBoard() {
  const Board& b = kBoardTable[board_];
  // Turns bytes 12 34 into 34 12. It has to happen before the copies for board 0 further down,
  // which take the V25's program from the swapped region.
  if (b.swap_code)
    for (size_t i = 0; i + 1 < sizeof(code_); i += 2) std::swap(code_[i], code_[i + 1]);
  v25_clock_ = b.v25_clock;
  oki_rate_ = b.oki_rate;
  command_entry_ = b.command_entry;
  window_start_ = b.window_start;
  window_end_ = b.window_end;
  release_mask_ = b.release_mask;
  if (board_ == 0) {
    std::memcpy(shared_, code_ + kV25ProgramSource, kV25ProgramBytes);
    std::memcpy(shared_ + kV25VectorTarget, code_ + kV25VectorSource, kV25VectorBytes);
  }
}

void ToaplanTPDriver::MapV25() {
  // The mapping calls that follow apply to the selected slot.
  v25_.Select();
  cpumem_set_bus20_le();
  for (int m = 0; m < kMirrors; ++m) {
    const uint32_t base = kMirrorBase + static_cast<uint32_t>(m) * kMirrorSize;
    const uint32_t end = base + kMirrorSize - 1;
    if (board_ == 2) {
      // Board 2 runs from the first 32 KB of the code region, and its RAM sits at the bottom of
      // the address space instead.
      cpumem_map_rom(base, end, code_);
    } else {
      cpumem_map_read(base, base + kWatchStart - 1, shared_);
      // Only data reads of the top 4 KB pay for a handler. Writes and instruction fetches go
      // straight to the RAM, so executing code there does not trip the idle check.
      cpumem_install_read(base + kWatchStart, end, &ToaplanTPDriver::WatchRead);
      cpumem_map_write(base, end, shared_);
      cpumem_map_fetch(base, end, shared_);
    }
  }
  if (board_ == 2) {
    cpumem_install_read(0x00000, 0x00FFF, &ToaplanTPDriver::WatchRead);
    cpumem_map_write(0x00000, 0x00FFF, shared_);
    cpumem_install_read(0x04000, 0x04FFF, &ToaplanTPDriver::ChipRead);
    cpumem_install_write(0x04000, 0x04FFF, &ToaplanTPDriver::ChipWrite);
  } else {
    cpumem_install_read(0x00000, 0x00FFF, &ToaplanTPDriver::ChipRead);
    cpumem_install_write(0x00000, 0x00FFF, &ToaplanTPDriver::ChipWrite);
  }
  cpumem_finish_map();
}

void ToaplanTPDriver::StartChips(int opm_mix, int pcm_mix, int gain_fm) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);
  // A rate of 0 marks a board without the MSM6295, and the chip is then not started.
  if (oki_rate_ != 0) {
    task.StartChip(oki_, pcm_mix, static_cast<uint32_t>(oki_rate_), pcm_, sizeof(pcm_));
  }
}

// The game's 68000 program copies the V25's program into the shared RAM,
// releases the V25 and waits for it to report ready; the two run in turns of
// 10,000 cycles. The 68000 is not needed afterwards.
bool ToaplanTPDriver::BootThroughMain() {
  main_.Select();
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kCodeSize - 1, code_);
  cpumem_map_ram(kMainWorkStart, kMainWorkStart + kWorkSize - 1, work_);
  // One range from 0x200000 to the window's end takes in both the release register at 0x20001D and
  // the shared RAM. The handlers sort the addresses out and ignore the rest.
  cpumem_install_read8(kMainIoStart, window_end_, &ToaplanTPDriver::MainRead8);
  cpumem_install_read16(kMainIoStart, window_end_, &ToaplanTPDriver::MainRead16);
  cpumem_install_write8(kMainIoStart, window_end_, &ToaplanTPDriver::MainWrite8);
  cpumem_install_write16(kMainIoStart, window_end_, &ToaplanTPDriver::MainWrite16);
  cpumem_install_write8(kReleaseLatch, kReleaseLatchEnd, &ToaplanTPDriver::MainWrite8);
  cpumem_finish_map();
  main_icount_ = cpu_get_info(&m68000_info, CPU_INFO_CYCLE_COUNTER).icount;
  main_.InitWithAck(&m68000_info, nullptr);
  main_ready_ = true;
  main_.Reset();

  int rounds = 0;
  while (boot_running_ && rounds < kBootRounds) {
    boot_main_cycles_ += static_cast<uint64_t>(main_.Execute(kBootCycles));
    // The 68000 goes first in a round, so a V25 released during its turn runs in that same round.
    // Until then the V25 executes nothing and its emulated time stands still.
    if (!v25_held_) boot_v25_cycles_ += static_cast<uint64_t>(RunV25(kBootCycles));
    ++rounds;
  }
  main_.Exit();
  main_ready_ = false;
  // From here on the V25 is the only processor, so its slot becomes the current one again, also
  // after a boot that ran out of rounds.
  v25_.Select();
  return boot_running_ == 0;
}

// Every V25 execute runs inside the emulated-time service's slice, so its
// on-chip timers read the time of the instruction that reaches them.
int ToaplanTPDriver::RunV25(int cycles) {
  emutimer_begin_slice(cycles);
  const int run = v25_.Execute(cycles);
  // Time advances by the cycles really run, which can be fewer than asked for when WatchRead cuts
  // the slice short.
  emutimer_advance(run);
  return run;
}

void ToaplanTPDriver::Update(double step_seconds, double) {
  // The fraction of a cycle is dropped: a step of 1/60 second at 16 MHz asks for 266,666 cycles.
  RunV25(static_cast<int>(static_cast<double>(v25_clock_) * step_seconds));
}

// The V25's interrupts come from its own timers: the YM2151's drive nothing.
void ToaplanTPDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA) opm_->OnTimerA();
  if (id == kBoardFmTimerB) opm_->OnTimerB();
}

// Works like a forced call: it saves the registers, runs the program from the command entry, and
// puts the registers back so that the interrupted code carries on. Memory and chip changes made by
// the call remain, and its cycles count as emulated time, up to 4.375 ms for 70,000 cycles at 16
// MHz.
bool ToaplanTPDriver::Play(int code) {
  // Indexed by register id, so the entries below kFirstKept stay unused.
  int64_t kept[kLastKept + 1] = {};
  for (int n = kLastKept; n >= kFirstKept; --n) kept[n] = v25_.GetRegister(n);
  // The entry is a linear address within a mirror: board 0's 0xA0051 is offset 0x51 of the shared
  // RAM.
  cpu_set_int(&v25_info, CPU_INFO_REGISTER + V25_LINEAR_PC, command_entry_);
  RunV25(kPlayCycles);
  // Going down the ids restores the instruction pointer last, after the segment registers are
  // back.
  for (int n = kLastKept; n >= kFirstKept; --n) cpu_set_int(&v25_info, CPU_INFO_REGISTER + static_cast<uint32_t>(n), kept[n]);
  const uint32_t mailbox = board_ == 2 ? 0 : kMailbox;
  // Posted after the call, so nothing the called routine wrote to the mailbox can replace it. The
  // program sees the code when it runs on in Update. Only the low eight bits are kept.
  shared_[mailbox] = static_cast<uint8_t>(code);
  shared_[mailbox + 1] = 6;
  return true;
}

// Makes no call into the program. The request waits in the mailbox until the V25 runs again and
// reads it.
bool ToaplanTPDriver::Stop() {
  const uint32_t mailbox = board_ == 2 ? 0 : kMailbox;
  shared_[mailbox] = 0;
  shared_[mailbox + 1] = 1;
  return true;
}

// ---- V25 side --------------------------------------------------------------

uint32_t ToaplanTPDriver::Chip(uint32_t address, bool write, uint32_t value) {
  const uint8_t data = static_cast<uint8_t>(value);
  // Boards 2 and 4 add addresses of their own to the common pair 0 and 1. The lowest bit still
  // selects the chip port, so board 4's 10 and 11 become 0 and 1.
  const bool opm = address <= 1 || (board_ == 4 && (address == 10 || address == 11)) ||
                   (board_ == 2 && (address == 0x4000 || address == 0x4001));
  const bool oki = address == 4 || (board_ == 4 && address == 12) || (board_ == 2 && address == 0x4002);
  if (opm) {
    if (write) opm_->Write(static_cast<int>(address & 1), data);
    // A read at either address gives the chip's status.
    return write ? 0 : opm_->Read(1);
  }
  if (oki) {
    if (write) oki_->Write(0, data);
    return write ? 0 : oki_->ReadStatus();
  }
  // Other addresses in the handler's range read as 0 and ignore writes.
  return 0;
}

uint32_t ToaplanTPDriver::ChipRead(uint32_t address) { return instance_ ? instance_->Chip(address, false, 0) : 0; }

void ToaplanTPDriver::ChipWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->Chip(address, true, value);
}

// A read of the idle poll ends the V25's slice: emulated time moves on only
// by the cycles it ran.
uint32_t ToaplanTPDriver::WatchRead(uint32_t address) {
  ToaplanTPDriver* d = instance_;
  if (!d) return 0;
  // Reduces an address in any mirror to its RAM offset: 0xFFFF9 becomes 0x7FF9. On board 2 the
  // poll offset shrinks with the mask, 0x7FF9 & 0x7FF = 0x7F9.
  const uint32_t mask = d->board_ == 2 ? 0x7FF : 0x7FFF;
  const uint32_t idle = d->board_ == 2 ? (kIdlePoll & 0x7FF) : kIdlePoll;
  const uint32_t offset = address & mask;
  if (offset == idle && d->v25_icount_) {
    // The counter is passed on before EndSlice, so the timer service gets its value at the moment
    // of the poll.
    emutimer_mark_cycles(*d->v25_icount_);
    d->v25_.EndSlice();
  }
  // The handler supplies a little-endian word, with the byte at the address in the low half. The
  // second index wraps, so 0x7FFF pairs with offset 0.
  return d->shared_[offset] | static_cast<uint32_t>(d->shared_[(offset + 1) & mask]) << 8;
}

// ---- 68000 side (boot only) ------------------------------------------------

// Word k of the window holds shared byte k in its low half and byte k + 1 in
// its high half.
uint32_t ToaplanTPDriver::SharedIndex(uint32_t address) const { return ((address - window_start_) >> 1) & 0x7FFF; }

// Answers the 68000's poll of the V25's status byte and acts on it. 0xFF ends the boot loop after
// the current round, and any other value leaves it running.
uint32_t ToaplanTPDriver::ReadStatusPort(uint32_t address) {
  const uint8_t status = shared_[kMailbox];
  if (address == kReadyPoll4 && status == kPatchStatus) {
    // On board 4 this status calls for three bytes to be written into the shared RAM. The boot
    // goes on afterwards, until 0xFF appears.
    std::memcpy(shared_ + kPatchOffset, kPatch, sizeof(kPatch));
  } else if (status == kReadyStatus) {
    boot_running_ = 0;
  }
  // The 68000 waits here: its slice ends so that the V25 gets its turn.
  if (main_icount_) *main_icount_ = 0;
  return status;
}

void ToaplanTPDriver::CheckRelease(uint32_t address, uint32_t value) {
  if (address != kReleaseAddress && address != kReleaseLatch && address != kReleaseLatch + 1) return;
  // Nothing sets the hold again, so the release is final. On board 1 the byte 0x20 written to
  // 0x20001D passes the mask 0x20.
  if (value & release_mask_) v25_held_ = 0;
}

uint32_t ToaplanTPDriver::MainRead8(uint32_t address) {
  ToaplanTPDriver* d = instance_;
  if (!d) return 0;
  // Tested before the window because both polls lie inside one. Word reads do not come this way,
  // so they neither end the boot nor cut the slice.
  if (address == kReadyPoll1 || address == kReadyPoll4) return d->ReadStatusPort(address);
  if (!d->InWindow(address)) return 0;
  const uint32_t k = d->SharedIndex(address);
  // Odd addresses reach the low half of a word: 0x210003 reads byte 1, while 0x210002 reads byte
  // 2, the high half of the same word.
  return (address & 1) ? d->shared_[k] : d->shared_[(k + 1) & 0x7FFF];
}

uint32_t ToaplanTPDriver::MainRead16(uint32_t address) {
  ToaplanTPDriver* d = instance_;
  if (!d || !d->InWindow(address)) return 0;
  const uint32_t k = d->SharedIndex(address);
  return d->shared_[k] | static_cast<uint32_t>(d->shared_[(k + 1) & 0x7FFF]) << 8;
}

void ToaplanTPDriver::MainWrite8(uint32_t address, uint32_t value) {
  ToaplanTPDriver* d = instance_;
  if (!d) return;
  const uint8_t data = static_cast<uint8_t>(value);
  // A byte at an even address belongs to the upper half of the bus, so it is shifted there before
  // the test. Every mask in the table fits in the low half, so such a write cannot release the
  // V25.
  d->CheckRelease(address, (address & 1) ? data : static_cast<uint32_t>(data) << 8);
  if (!d->InWindow(address)) return;
  const uint32_t k = d->SharedIndex(address);
  if (address & 1)
    d->shared_[k] = data;
  else
    d->shared_[(k + 1) & 0x7FFF] = data;
}

void ToaplanTPDriver::MainWrite16(uint32_t address, uint32_t value) {
  ToaplanTPDriver* d = instance_;
  if (!d) return;
  d->CheckRelease(address, value & 0xFFFF);
  if (!d->InWindow(address)) return;
  const uint32_t k = d->SharedIndex(address);
  // Neighbouring words overlap by one byte. Writing 0xABCD to 0x210000 sets byte 0 to 0xCD and
  // byte 1 to 0xAB, then the word at 0x210002 replaces byte 1 with its own low half. A copy in
  // rising order therefore leaves the low bytes in place.
  d->shared_[k] = static_cast<uint8_t>(value);
  d->shared_[(k + 1) & 0x7FFF] = static_cast<uint8_t>(value >> 8);
}

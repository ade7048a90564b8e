/*
 * Emulates several related Z80 boards with one class, taking titles, memory map and chip set from
 * the kBoards row of the current variant. A row has either two YM2203 or a YM2151 with an MSM6295,
 * and Open starts the matching set through StartOpnChips or StartOpmChips. The FM chips' timer
 * events set flag_a_ and flag_b_, which share the CPU's one interrupt line. Sound codes raise no
 * interrupt: Play only stores the code, and the program finds it through HandlerRead.
 */
#include "drivers/dooyong/dooyong_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "dooyong";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"lastday", "gulfstrm", "pollux", "bluehawk", "superx"};

constexpr int kOpnMix = 160;

// The YM2151 and MSM6295 defaults are also held in kBoards, 256/256 for "bluehawk" and 112/304 for
// "superx", and StartOpmChips takes them from there; keep the two tables in step.
const ssDriverTypeRecord kRecords[] = {
    {kTag, "lastday", {"THE LAST DAY"}, {{"code", "program code"}}, {{"opn_mix", kOpnMix, "YM2203 mixing level"}}},
    {kTag, "gulfstrm", {"GULFSTORM"}, {{"code", "program code"}}, {{"opn_mix", kOpnMix, "YM2203 mixing level"}}},
    {kTag, "pollux", {"POLLUX"}, {{"code", "program code"}}, {{"opn_mix", kOpnMix, "YM2203 mixing level"}}},
    {kTag,
     "bluehawk",
     {"BLUE HAWK"},
     {{"code", "program code"}, {"pcm", "pcm data"}},
     {{"opm_mix", 256, "YM2151 mixing level"}, {"pcm_mix", 256, "MSM6295 mixing level"}}},
    {kTag,
     "superx",
     {"SUPER-X", "STAGGER-I"},
     {{"code", "program code"}, {"pcm", "pcm data"}},
     {{"opm_mix", 112, "YM2151 mixing level"}, {"pcm_mix", 304, "MSM6295 mixing level"}}},
    {},
};

// One board of the family after Open's merge of Gulf Storm into The Last
// Day: its title, chips and memory map.
struct Board {
  const char* title;
  const char* chips[2];
  bool opm;              // a YM2151 and an MSM6295 rather than two YM2203
  // The end is inclusive, as are the bounds of the read and write windows below.
  uint16_t program_end;  // program from 0x0000
  // When set, program writes land in code_ itself, so the program can change its own bytes.
  bool program_writable;
  uint16_t ram_start;    // 2 KB of RAM
  // The read window may be wider than the write window: the YM2151 boards read the latch at
  // 0xF800, but their writes reach the handler only from 0xF808.
  uint16_t read_start, read_end;
  uint16_t write_start, write_end;
  bool latch_at_c800;    // the latch at 0xC800 (else at 0xF800)
  // Zero on the YM2203 boards, whose level comes from kOpnMix.
  int opm_mix, pcm_mix;
  uint32_t opm_clock;
};

// Indexed by variant_ - 1. The second row is Gulf Storm's and equals the first; it is needed
// because Open consults the table once before it merges that variant into The Last Day.
constexpr Board kBoards[] = {
    {"THE LAST DAY", {"YM2203 x2", ""}, false, 0x7FFF, true, 0xC000, 0xF000, 0xFFFF, 0xF000, 0xFFFF, true, 0, 0, 0},
    {"THE LAST DAY", {"YM2203 x2", ""}, false, 0x7FFF, true, 0xC000, 0xF000, 0xFFFF, 0xF000, 0xFFFF, true, 0, 0, 0},
    {"POLLUX", {"YM2203 x2", ""}, false, 0xEFFF, true, 0xF000, 0xF800, 0xFFFF, 0xF800, 0xFFFF, false, 0, 0, 0},
    {"BLUE HAWK", {"YM2151", "MSM6295"}, true, 0xEFFF, false, 0xF000, 0xF800, 0xF80A, 0xF808, 0xF80A, false, 256, 256,
     3579545},
    {"SUPER-X", {"YM2151", "MSM6295"}, true, 0xEFFF, false, 0xF000, 0xF800, 0xF80A, 0xF808, 0xF80A, false, 112, 304,
     4000000},
};

constexpr uint32_t kLastDayOpnClock = 4000000;
constexpr uint32_t kOtherOpnClock = 1500000;
// An eighth of a millisecond, or 8,000 steps a second, used with the YM2203 pair only.
constexpr double kStepPeriod = 0.000125;
constexpr uint32_t kOkiRate = 7575;
// RAM ends just below the latch on either layout: 0xC000 + 0x0800 is 0xC800, and 0xF000 + 0x0800
// is 0xF800.
constexpr uint16_t kRamSpan = 0x0800;
constexpr uint16_t kC800Latch = 0xC800;
constexpr uint16_t kF800Latch = 0xF800;
constexpr uint8_t kOpenBus = 0xFF;
constexpr int kVectorFF = 0xFF;

// The YM2203s' SSG port A reads 0 on these boards.
uint8_t SsgPortZero() { return 0; }

// The chip of a YM2203 register pair: 0 for #1, 1 for #2, -1 for neither.
int OpnAt(uint32_t a) {
  // Two layouts share this lookup, 0xF000-0xF003 and 0xF802-0xF805. Each pair begins at an even
  // address, so callers can use the low bit as the chip's port. A match does not mean the chip
  // exists on the current board; callers check that.
  switch (a) {
    case 0xF000: case 0xF001: case 0xF802: case 0xF803:
      return 0;
    case 0xF002: case 0xF003: case 0xF804: case 0xF805:
      return 1;
    default:
      return -1;
  }
}

}  // namespace

// The final 1 is the number of the first subtype, which is why every table lookup subtracts one
// from variant_.
SS_BOARD_FACTORY_INDEXED(DooyongDriver, kTag, kSubtypes, kRecords, 1);

DooyongDriver::DooyongDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {}

bool DooyongDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  // The info object may be absent, so each use of it is guarded.
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);

  // The program lands at 0 whatever the item's offset says; sample data is
  // read only by the boards with the MSM6295.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), true},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  // A count of 1 cuts the list after "code"; this depends on "pcm" staying the second entry.
  const size_t region_count = kBoards[variant_ - 1].opm ? std::size(regions) : 1;
  if (!ssBoardLoadRegions(*this, config, regions, region_count, ssBoardErrorStyle::kLenient)) return false;
  // A Last Day program image whose first half is blank starts from its
  // second half.
  if (variant_ == kLastDay && code_[0] == 0xFF) std::memcpy(code_, code_ + 0x8000, 0x8000);

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &DooyongDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  // The clock has to be chosen before the next line, which erases the difference: Gulf Storm runs
  // its YM2203s at 1.5 MHz, The Last Day at 4 MHz. The blank-half test above likewise needs the
  // variant as it was given.
  opn_clock_ = variant_ == kLastDay ? kLastDayOpnClock : kOtherOpnClock;
  // From here on both games count as kLastDay, which HandlerRead also relies on to place the latch
  // at 0xC800.
  if (variant_ == kGulfStorm) variant_ = kLastDay;

  const Board& board = kBoards[variant_ - 1];
  if (info) {
    info->SetTitle(board.title);
    info->SetChipNames(board.chips[0], board.chips[1], "");
  }
  MapBoard();
  cpu_.Reset();
  opened_ = true;

  if (board.opm)
    StartOpmChips(config);
  else
    StartOpnChips(config);

  // The boot run waits until the chips exist, because the handlers discard writes to a chip that
  // is still null.
  cpu_.Execute(kBootCycles);
  return true;
}

void DooyongDriver::MapBoard() {
  const Board& board = kBoards[variant_ - 1];
  cpumem_map_rom(0x0000, board.program_end, code_);
  if (board.program_writable) cpumem_map_write(0x0000, board.program_end, code_);
  const uint32_t ram_end = board.ram_start + kRamSpan - 1u;
  // ram_ is indexed by CPU address, so the block starts at the offset equal to its bus address.
  cpumem_map_code_ram(board.ram_start, ram_end, ram_ + board.ram_start);
  // This latch lies below the read window, which starts at 0xF000 on these boards, so it needs a
  // handler range of its own, one byte long.
  if (board.latch_at_c800) cpumem_install_read(kC800Latch, kC800Latch, &DooyongDriver::HandlerRead);
  cpumem_install_read(board.read_start, board.read_end, &DooyongDriver::HandlerRead);
  cpumem_install_write(board.write_start, board.write_end, &DooyongDriver::HandlerWrite);
  cpumem_finish_map();
}

void DooyongDriver::StartOpnChips(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  opn_[0] = Own(ssYM2203::Create(kFmATimerA, kFmATimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_[1] = Own(ssYM2203::Create(kFmBTimerA, kFmBTimerB, 2, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  // Each chip reports its release under its own id, so one chip letting go does not clear the
  // other's flag.
  const int release[2] = {kFmARelease, kFmBRelease};
  for (int n = 0; n < 2; ++n) {
    ssYM2203* opn = opn_[n];
    opn->Init(opn_clock_, task.GetSettings().effective_sampling_rate());
    opn->SetVolume(0, 0, opn_mix);
    opn->SetVolume(1, 0, opn_mix);
    opn->SetRealChipFmGain(gain_fm);
    opn->SetPortReadHandler(0, &SsgPortZero);
    opn->SetIrqTarget(this, release[n]);
    task.AddChip(opn);
  }
  // OnTimer ignores it: it only bounds each slice.
  step_timer_ = OwnTimer(kStepTimerId, kStepPeriod);
}

void DooyongDriver::StartOpmChips(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_ - 1];
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);
  // The configuration's value wins; otherwise the level comes from the board's row.
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", board.opm_mix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", board.pcm_mix);
  // The YM2151 uses the ids that the first YM2203 has on the other boards, so its interrupts are
  // tracked in flag_a_.
  opm_ = Own(ssYM2151::Create(kFmATimerA, kFmATimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
  opm_->Init(board.opm_clock, task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  opm_->SetIrqTarget(this, kFmARelease);
  task.AddChip(opm_);
  oki_ = Own(new ssMSM6295());
  task.StartChip(oki_, pcm_mix, kOkiRate, pcm_, kPcmSize);
}

void DooyongDriver::Update(double step_seconds, double) {
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

// The line drops only once both flags are clear.
void DooyongDriver::UpdateIrq() { cpu_.SetLine(0, (flag_a_ || flag_b_) ? CPU_LINE_ASSERT : CPU_LINE_CLEAR); }

void DooyongDriver::OnTimer(int id) {
  switch (id) {
    case kFmATimerA:
    case kFmATimerB:
      if (opm_) {
        if (id == kFmATimerA)
          opm_->OnTimerA();
        else
          opm_->OnTimerB();
      }
      flag_a_ = 1;
      UpdateIrq();
      break;
    case kFmARelease:
      flag_a_ = 0;
      UpdateIrq();
      break;
    case kFmBTimerA:
    case kFmBTimerB:
      flag_b_ = 1;
      // One pending source is enough to raise the line, so flag_a_ need not be consulted.
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    case kFmBRelease:
      flag_b_ = 0;
      // If the first chip is still pending the line stays up: with both flags at 1, this release
      // leaves flag_a_ at 1 and the line asserted.
      cpu_.SetLine(0, flag_a_ ? CPU_LINE_ASSERT : CPU_LINE_CLEAR);
      break;
    default:
      break;  // the step timer only bounds each slice
  }
}

// The program polls the latch: a code waits there until the next one.
bool DooyongDriver::Play(int code) {
  // There is no queue; a code sent before the program's next poll replaces the one waiting.
  latch_ = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool DooyongDriver::Stop() { return Play(0); }

uint32_t DooyongDriver::HandlerRead(uint32_t address) {
  if (!instance_) return kOpenBus;
  DooyongDriver& d = *instance_;
  const uint32_t a = address & 0xFFFF;
  const bool latch_c800 = d.variant_ == kLastDay;
  // Each board answers at one latch address only, and the other reads as open bus.
  if (a == kC800Latch) return latch_c800 ? d.latch_ : kOpenBus;
  if (a == kF800Latch) return latch_c800 ? kOpenBus : d.latch_;
  const int opn = OpnAt(a);
  // The low bit selects the port, so 0xF802 reads port 0 of the first chip and 0xF803 port 1. A
  // chip the board lacks reads like an empty address.
  if (opn >= 0) return d.opn_[opn] ? d.opn_[opn]->Read(static_cast<int>(a & 1)) : kOpenBus;
  if ((a == 0xF808 || a == 0xF809) && d.opm_) return d.opm_->Read(static_cast<int>(a & 1));
  if (a == 0xF80A && d.oki_) return d.oki_->ReadStatus();
  return kOpenBus;
}

// Even addresses select a register, odd ones write it.
void DooyongDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  DooyongDriver& d = *instance_;
  const uint32_t a = address & 0xFFFF;
  const int data = static_cast<int>(value & 0xFF);
  const int opn = OpnAt(a);
  // A YM2203 address is settled here even when that chip is null, and the write is then dropped.
  // Writes to the latch addresses match no branch and have no effect.
  if (opn >= 0) {
    if (d.opn_[opn]) d.opn_[opn]->Write(static_cast<int>(a & 1), data);
  } else if ((a == 0xF808 || a == 0xF809) && d.opm_) {
    d.opm_->Write(static_cast<int>(a & 1), data);
  } else if (a == 0xF80A && d.oki_) {
    d.oki_->Write(0, static_cast<uint8_t>(data));
  }
}

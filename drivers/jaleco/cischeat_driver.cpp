/*
 * Drives four variants of a 68000 sound board from one table, kBoards, which supplies the title,
 * clock, latch address and bank registers. Open loads the images, routes the bus to the static
 * handlers and starts the chips. Play and Stop merely change latch_, which the program finds when
 * it next polls. Bus writes pass through SelectBanks and then the shared jaleco chip decoder,
 * while the YM2151's timer events return through OnTimer to drive the interrupt line.
 */
#include "drivers/jaleco/cischeat_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "jaleco";
constexpr const char* kSubtypes[] = {"cischeat", "bigrun", "f1gpstar", "f1gpstr2"};  // variants 0-3

// The variants share their regions and level options, so a record differs only in subtype and
// title.
#define CISCHEAT_RECORD(subtype, title)                                                              \
  {                                                                                                  \
    kTag, subtype, {title},                                                                          \
        {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}}, \
    {                                                                                                \
      {"opm_mix", 205, "YM2151 mixing level"}, { "pcm_mix", 77, "MSM6295 mixing level" }             \
    }                                                                                                \
  }

const ssDriverTypeRecord kRecords[] = {
    CISCHEAT_RECORD("cischeat", "CISCO HEAT"),
    CISCHEAT_RECORD("bigrun", "BIG RUN"),
    CISCHEAT_RECORD("f1gpstar", "F-1 GANDPRIX STAR"),
    CISCHEAT_RECORD("f1gpstr2", "F-1 GANDPRIX STAR2"),
    {},
};

#undef CISCHEAT_RECORD

// Indexed by variant, so the rows must keep the order of kSubtypes and of the Variant enum.
constexpr CiscoHeatDriver::Board kBoards[] = {
    {"CISCO HEAT", 5000000.0, 0x60004, {0x40002, 0x40004}},
    {"BIG RUN", 4000000.0, 0x40000, {0x40000, 0}},  // one register banks both chips
    {"F1GP STAR", 4000000.0, 0x60000, {0x40004, 0x40008}},
    {"F1GP STAR2", 5000000.0, 0x60004, {0x40004, 0x40008}},
};

// A quarter of a 512 KB sample ROM: 4 * 0x20000 = 0x80000.
constexpr uint32_t kQuarter = 0x20000;

}  // namespace

SS_BOARD_FACTORY_INDEXED(CiscoHeatDriver, kTag, kSubtypes, kRecords, 0);

// The base class needs the clock before variant_ is set, so the table is indexed with the
// parameter.
CiscoHeatDriver::CiscoHeatDriver(int variant) : ssBoardDriver(kBoards[variant].clock), variant_(variant) {}

const CiscoHeatDriver::Board& CiscoHeatDriver::GetBoard() const { return kBoards[variant_]; }

bool CiscoHeatDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kM68000, driver_cpu::kNone);
    info->SetChipNames("YM2151", "MSM6295 x2", "");
  }
  if (!jaleco::LoadImages(*this, config, code_, jaleco::kCodeSize / 2, pcm_[0], pcm_[1])) return false;

  if (info) info->SetTitle(GetBoard().title);
  // The swap is done in place before StartChips receives the images. It exchanges 0x20000-0x3FFFF
  // with 0x40000-0x5FFFF, so the lower 256 KB ends up with the file's first and third quarters and
  // the upper 256 KB with its second and fourth.
  if (variant_ == kBigrun) {
    // Big Run's sample ROMs hold their second and third quarters swapped.
    for (auto& rom : pcm_) std::swap_ranges(rom + kQuarter, rom + 2 * kQuarter, rom + 2 * kQuarter);
  }

  cpu_.InitWithAck(&m68000_info, nullptr);  // autovectored
  jaleco::MapBoard(code_, 0x3FFFF, 
                   {&CiscoHeatDriver::Read8, &CiscoHeatDriver::Read16, &CiscoHeatDriver::Write8, &CiscoHeatDriver::Write16}, work_);
  StartCpu();

  // The two ids passed here are the ones OnTimer switches on, so both must stay distinct from
  // kIrqRelease and kSliceTimerId.
  chips_.opm = Own(ssYM2151::Create(kTimerA, kTimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
  chips_.oki[0] = Own(new ssMSM6295());
  chips_.oki[1] = Own(new ssMSM6295());
  jaleco::StartChips(chips_, this, kIrqRelease, config, pcm_[0], pcm_[1]);

  slice_timer_ = OwnTimer(kSliceTimerId, kSlicePeriod);

  // Three million cycles are 0.6 s at 5 MHz and 0.75 s at 4 MHz. The latch still holds 0 while the
  // program starts up.
  cpu_.Execute(kBootCycles);
  return true;
}

// A timer event is first passed to the chip and then raises the interrupt line; the release event
// lowers it again. Other ids return early, so state is set whenever the line is touched.
void CiscoHeatDriver::OnTimer(int id) {
  int state;
  switch (id) {
    case kTimerA:
      chips_.opm->OnTimerA();
      state = CPU_LINE_ASSERT;
      break;
    case kTimerB:
      chips_.opm->OnTimerB();
      state = CPU_LINE_ASSERT;
      break;
    case kIrqRelease:
      state = CPU_LINE_CLEAR;
      break;
    default:
      return;  // the slice timer
  }
  // On Big Run the chip's timers still run and only the CPU line is left alone.
  if (variant_ != kBigrun) cpu_.SetLine(kIrqLine, state);
}

bool CiscoHeatDriver::Play(int code) {
  // Nothing queues codes: a second Play before the program polls replaces the first.
  latch_ = code;
  return true;
}

bool CiscoHeatDriver::Stop() {
  latch_ = stop_code_;
  return true;
}

void CiscoHeatDriver::SelectBanks(uint32_t address, uint32_t value) {
  const Board& b = GetBoard();
  // Only bit 0 counts: a value of 3 selects offset 0x40000 and a value of 2 selects 0.
  const uint32_t bank = (value & 1) * kBankStep;
  if (address == b.bank[0]) {
    chips_.oki[0]->SetBank(0, 127, bank);
    if (variant_ == kBigrun) chips_.oki[1]->SetBank(0, 127, bank);
  }
  // A zero entry means the chip has no register of its own; without the test a write to address 0
  // would switch its bank.
  if (b.bank[1] != 0 && address == b.bank[1]) chips_.oki[1]->SetBank(0, 127, bank);
}

uint32_t CiscoHeatDriver::Read8(uint32_t address) {
  if (!instance_) return 0;
  const CiscoHeatDriver& d = *instance_;
  // The 68000 has a 24-bit address bus, so the top byte is dropped before comparing.
  const uint32_t a = address & 0xFFFFFF;
  const uint32_t latch = d.GetBoard().latch;
  // The latch is big-endian: code 0x1234 reads as 0x12 at the latch address and 0x34 one above it,
  // matching the single word that Read16 returns.
  if (a == latch) return static_cast<uint32_t>(d.latch_ >> 8) & 0xFF;
  if (a == latch + 1) return static_cast<uint32_t>(d.latch_) & 0xFF;
  if (a == 0x80002 || a == 0x80003) return jaleco::ReadOpmStatus(d.chips_);
  return 0;
}

uint32_t CiscoHeatDriver::Read16(uint32_t address) {
  if (!instance_) return 0;
  const CiscoHeatDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (a == d.GetBoard().latch) return static_cast<uint32_t>(d.latch_) & 0xFFFF;
  if (a == 0x80002) return jaleco::ReadOpmStatus(d.chips_) & 0xFF;
  return 0;
}

void CiscoHeatDriver::Write8(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFFFF;
  instance_->SelectBanks(a, value);
  jaleco::WriteChip8(instance_->chips_, a, value);
}

void CiscoHeatDriver::Write16(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFFFF;
  // The bank value is bit 0 of the whole word here, so the same SelectBanks serves both access
  // widths. The write then goes on to the chip decoder whether or not it matched a bank register.
  instance_->SelectBanks(a, value);
  jaleco::WriteChip16(instance_->chips_, a, value);
}

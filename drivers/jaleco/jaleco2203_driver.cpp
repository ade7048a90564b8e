/*
 * Runs a Z80 sound board of three variants, with a per-variant memory map and one or two YM2203.
 * Open loads the program, maps it, creates the chips and then runs the CPU through its start-up.
 * After that a code travels from Play into the work_ array, where the program's polling finds it
 * through LatchRead. The program drives the chips through PortRead and PortWrite, and OnTimer
 * turns the first chip's timer events into CPU interrupts. The static handlers reach the board
 * through instance_.
 */
#include "drivers/jaleco/jaleco2203_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

// Variants 0-2 in this order.
constexpr const char* kSubtypes[] = {"argus", "valtric", "butasan"};
// These defaults feed both the option records and the fallbacks in Open, so the listed level and
// the one used stay the same.
constexpr int kOpnMix = 256;
constexpr int kSsgMix = -2;  // half-decibel steps
constexpr int kClassicEngine = 1;

#define JALECO2203_RECORD(subtype, title)                                                  \
  {"jaleco",                                                                               \
   subtype,                                                                                \
   {title},                                                                                \
   {{"code", "program code"}},                                                             \
   {{"opn_mix", kOpnMix, "YM2203 mixing level"},                                           \
    {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"},                                      \
    {"showfm3ex", 0, "Show FM3Extend track"}}}

const ssDriverTypeRecord kRecords[] = {
    JALECO2203_RECORD("argus", "ARGUS"),
    JALECO2203_RECORD("valtric", "VALTRIC"),
    JALECO2203_RECORD("butasan", "BUTASAN"),
    {},
};
#undef JALECO2203_RECORD

// Address layout of one variant. kMaps is indexed by variant_, so its rows must keep the order of
// the Variant enum, and each latch must equal what GetLatchAddress returns, because Play stores
// the code there.
struct VariantMap {
  const char* title;
  const char* chips;
  uint16_t code_end;   // code from 0 to here
  uint16_t work;       // work RAM, 2 KB from here
  uint16_t latch;      // the code latch
};
constexpr VariantMap kMaps[] = {
    {"ARGUS", "YM2203", 0x7FFF, 0x8000, 0xC000},
    {"VALTRIC", "YM2203 x2", 0x7FFF, 0x8000, 0xC000},
    {"BUTASAN", "YM2203 x2", 0xBFFF, 0xC000, 0xE000},
};
constexpr uint16_t kWorkSize = 0x800;

constexpr double kIdlePeriod = 1.0 / 60.0;

}  // namespace

SS_BOARD_FACTORY_INDEXED(Jaleco2203Driver, "jaleco", kSubtypes, kRecords, 0);

Jaleco2203Driver::Jaleco2203Driver(int variant) : Z80VectorBoard(kUpdateClock), variant_(variant), idle_(OwnTimer(kIdleTimerId, kIdlePeriod)) {}


bool Jaleco2203Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const VariantMap& map = kMaps[variant_];
  // Only Butasan keeps the default 6 MHz. clock_ sets the chips' rate here and not the CPU's pace,
  // which the constructor fixes with kUpdateClock.
  if (variant_ != kButasan) clock_ = kArgusClock;
  ssBoardDescribe(task.GetDriverInfo(), map.title, driver_cpu::kZ80, driver_cpu::kNone, map.chips);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  // A failed load returns before the CPU is started or a chip is created.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // work_ spans the full 64 KB address space, so a Z80 address is also its index. For Argus the
  // RAM row covers 0x8000 to 0x87FF, which leaves the latch byte at 0xC000 outside the RAM.
  const Z80MapRow rows[] = {
      {0x0000, map.code_end, Z80MapRow::kRom, code_},
      {map.work, static_cast<uint16_t>(map.work + kWorkSize - 1), Z80MapRow::kData, work_ + map.work},
      {map.latch, map.latch, Z80MapRow::kNone, nullptr, &Jaleco2203Driver::LatchRead},
  };
  StartZ80(rows, 0xFF, &Jaleco2203Driver::PortRead, &Jaleco2203Driver::PortWrite);

  const int chips = variant_ == kArgus ? 1 : 2;
  const int timer_ids[2][2] = {{kBoardFmTimerA, kBoardFmTimerB}, {kSecondTimerA, kSecondTimerB}};
  for (int k = 0; k < chips; ++k) {
    ssYM2203* opn = Own(ssYM2203::Create(timer_ids[k][0], timer_ids[k][1], k + 1, true, false, kClassicEngine, task.GetChipSettings()));
    opn_[k] = opn;
    // A quarter of the board clock: 6000000 / 4 = 1500000 Hz on Butasan, 5900000 / 4 = 1475000 Hz
    // on the other two.
    opn->Init(static_cast<uint32_t>(clock_ / 4), task.GetSettings().effective_sampling_rate());
    if (k == 0) opn->SetIrqTarget(this, kBoardFmIrqRelease);
    opn->SetVolume(0, 0, opn_mix);
    opn->SetVolume(1, 0, opn_mix);
    opn->SetPartVolume(1, ssg_mix);
    task.AddChip(opn);
  }

  // Start-up runs once the chips exist, since PortWrite drops writes to a chip whose pointer is
  // still null.
  cpu_.Execute(kBootCycles);
  return true;
}

// The first chip's timers reach line 0; the second chip's and the idle timer
// raise nothing.
void Jaleco2203Driver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);
}

bool Jaleco2203Driver::Play(int code) {
  // Only the low byte is kept, so code 0x134 is polled as 0x34.
  work_[GetLatchAddress()] = static_cast<uint8_t>(code);
  return true;
}

uint32_t Jaleco2203Driver::LatchRead(uint32_t address) {
  return instance_ ? instance_->work_[static_cast<uint16_t>(address)] : 0xFF;
}

uint8_t Jaleco2203Driver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  Jaleco2203Driver& d = *instance_;
  // The Z80 puts a 16-bit value on the bus for a port access; only the low byte selects the port
  // here, so 0x1280 is port 0x80.
  const uint8_t p = static_cast<uint8_t>(port);
  if (p <= 0x01) return d.opn_[0] ? d.opn_[0]->Read(p) : 0;
  // On Argus the second pointer stays null: these ports read 0 and writes to them are dropped.
  if (p == 0x80 || p == 0x81) return d.opn_[1] ? d.opn_[1]->Read(p & 1) : 0;
  return d.ports_[p];
}

void Jaleco2203Driver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  Jaleco2203Driver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p <= 0x01) {
    if (d.opn_[0]) d.opn_[0]->Write(p, value);
  } else if (p == 0x80 || p == 0x81) {
    if (d.opn_[1]) d.opn_[1]->Write(p & 1, value);
  } else {
    d.ports_[p] = value;
  }
}

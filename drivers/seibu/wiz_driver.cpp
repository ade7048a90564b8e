/*
 * Runs a Z80 sound program that is paced by a timer NMI and polls for its commands. Open loads the
 * code, maps ROM, RAM and the handler range, starts the AY-3-8910s and the NMI timer, then runs
 * the program's boot. Play only stores a byte in io_, which HandlerRead later returns to the
 * program, while HandlerWrite passes the program's register writes to the chips.
 */
#include "drivers/seibu/wiz_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "seibu";
constexpr const char* kSubtypes[] = {"wiz", "stinger"};
constexpr int kPsgMix = 32;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "wiz", {"WIZ"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {kTag, "stinger", {"STINGER", "SCION"}, {{"code", "program code"}},
     {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

constexpr uint32_t kPsgClock = 1500000;
constexpr double kNmiPeriod = 1.0 / 240.0;
constexpr uint32_t kLatchA = 0x3000;
constexpr uint32_t kLatchB = 0x7000;
constexpr uint8_t kOpenBus = 0xFF;
constexpr int kStopCode = 255;

// The AY-3-8910 of a register pair: 0x5000 #0, 0x6000 #1, 0x4000 #2.
int PsgAt(uint32_t a) {
  // Clearing bit 0 folds an address pair into one case, so 0x6001 gives chip 1; HandlerWrite then
  // passes bit 0 on to the chip.
  switch (a & ~1u) {
    case 0x5000: return 0;
    case 0x6000: return 1;
    case 0x4000: return 2;
    default: return -1;
  }
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(WizDriver, kTag, kSubtypes, kRecords, 0);

WizDriver::WizDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {
  psg_[0] = Own(ssAY8910::Create(0, 0, 1, ssTaskChipSettings()));
  psg_[1] = Own(ssAY8910::Create(0, 0, 2, ssTaskChipSettings()));
}

bool WizDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), variant_ == kWiz ? "WIZ" : "STINGER", driver_cpu::kZ80, driver_cpu::kNone,
                  variant_ == kWiz ? "AY-3-8910 x3" : "AY-3-8910 x2");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", code_.data(), code_.size(), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The handler range ends at 0x7000 inclusive because that single address is the second view of
  // the latch.
  const Z80MapRow rows[] = {
      {0x0000, 0x1FFF, Z80MapRow::kRom, code_.data()},
      {0x2000, 0x23FF, Z80MapRow::kData, io_.data() + 0x2000},
      {0x3000, 0x7000, Z80MapRow::kNone, nullptr, &WizDriver::HandlerRead, &WizDriver::HandlerWrite},
  };
  StartZ80(rows);

  // Stinger leaves psg_[2] null, so the loop below and HandlerWrite test each pointer.
  if (variant_ == kWiz) psg_[2] = Own(ssAY8910::Create(0, 1, 3, task.GetChipSettings()));
  for (ssAY8910* psg : psg_) {
    if (!psg) continue;
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  nmi_timer_ = OwnTimer(kNmiTimerId, kNmiPeriod);
  // Gives the program about 56 ms of emulated time (100000 cycles at 1.78975 MHz) to set itself up
  // before Open returns.
  cpu_.Execute(kBootCycles);
  return true;
}

void WizDriver::Update(double step_seconds, double) {
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

void WizDriver::OnTimer(int id) {
  if (id == kNmiTimerId) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool WizDriver::Play(int code) {
  // Only the low byte is kept, so code 0x1FF acts like stop code 255. No interrupt is raised: the
  // byte stays until the next Play, and a code replaced before the program polls is lost.
  io_[kLatchA] = static_cast<uint8_t>(code & 0xFF);
  io_[kLatchB] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool WizDriver::Stop() { return Play(kStopCode); }

uint32_t WizDriver::HandlerRead(uint32_t address) {
  if (!instance_) return kOpenBus;
  const uint32_t a = address & 0xFFFF;
  return (a == kLatchA || a == kLatchB) ? instance_->io_[a] : kOpenBus;
}

void WizDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFF;
  const int n = PsgAt(a);
  if (n >= 0 && instance_->psg_[n]) instance_->psg_[n]->Write(static_cast<int>(a & 1), static_cast<int>(value & 0xFF));
}

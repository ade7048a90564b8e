/*
 * Plays sound codes by leaving them in a latch that the board's Z80 program reads from its I/O
 * space. Open loads and maps the program, starts the two sound chips and then runs the program
 * briefly so that it has initialised before the first code. A periodic timer asserts the interrupt
 * line that paces it. Stop does not wait for normal updates: it restarts the program with the stop
 * code in the latch and then mutes the chips directly.
 */
#include "drivers/sega/sega_ufocatch_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"ufocatch"};
constexpr int kPsgMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "ufocatch",
     {"UFO CATCHER"},
     {{"code", "program code"}},
     {{"dcsg1_mix", kPsgMix, "SN76489A#0 mixing level"}, {"dcsg2_mix", kPsgMix, "SN76489A#1 mixing level"}}},
    {},
};

// Each channel at attenuation 15.
constexpr uint8_t kSilence[] = {0x9F, 0xBF, 0xDF, 0xFF};

}  // namespace

SS_BOARD_FACTORY(UfoCatcherDriver, kTag, kSubtypes, kRecords);

UfoCatcherDriver::UfoCatcherDriver() : ssBoardDriver(kCpuClock) {
  tick_ = OwnTimer(kTickTimerId, kTickPeriod);
}

bool UfoCatcherDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "UFO CATCHER", driver_cpu::kZ80, driver_cpu::kNone, "SN76489A x2");
  // The board plays whatever could be read; items go to their offset.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &z80_irq_ack_clear);
  // The RAM row uses the part of io_ at its own address, so one array indexed by Z80 address holds
  // both the RAM and the I/O bytes.
  const Z80MapRow rows[] = {
      {0x0000, kCodeEnd, Z80MapRow::kRom, image_},
      {kRamStart, kRamEnd, Z80MapRow::kData, io_ + kRamStart},
      {kIoStart, 0xFFFF, Z80MapRow::kNone, nullptr, &UfoCatcherDriver::IoRead, &UfoCatcherDriver::IoWrite},
  };
  MapZ80(rows, std::size(rows));

  // The chips are made once and kept if Open runs again. Both must exist before the boot run
  // below, since IoWrite uses the pointers without a check.
  if (!psg_[0]) psg_[0] = Own(new ssSN76496(ssSN76496::kSN76489A));
  if (!psg_[1]) psg_[1] = Own(new ssSN76496(ssSN76496::kSN76489A));
  const int mixes[2] = {ssBoardOptionOr(config, "dcsg1_mix", kPsgMix), ssBoardOptionOr(config, "dcsg2_mix", kPsgMix)};
  const uint32_t clocks[2] = {kPsg1Clock, kPsg2Clock};
  for (int i = 0; i < 2; ++i) {
    task.StartChip(psg_[i], mixes[i], clocks[i]);
  }

  cpu_.Reset();
  opened_ = true;
  // 400000 cycles at 4 MHz give the program a tenth of a second to set itself up.
  cpu_.Execute(kBootCycles);
  return true;
}

// Held until the acknowledge clears it.
void UfoCatcherDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

// The program finds the code at its next read of the latch.
bool UfoCatcherDriver::Play(int code) {
  latch_ = static_cast<uint8_t>(code);
  return true;
}

// The stop code is left for a full second of the program from reset; then
// both chips are silenced whatever it did.
bool UfoCatcherDriver::Stop() {
  // The latch is set before the reset so that the restarted program already finds the stop code
  // there. It keeps that value until the next Play.
  latch_ = kStopLatch;
  cpu_.Reset();
  cpu_.Execute(kStopCycles);
  for (ssSN76496* psg : psg_)
    for (uint8_t b : kSilence) psg->Write(b);
  return true;
}

uint32_t UfoCatcherDriver::IoRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  // A program write to the latch address goes to io_ and does not change what is read here: only
  // Play and Stop set the latch.
  return a == kLatchAddress ? instance_->latch_ : instance_->io_[a];
}

void UfoCatcherDriver::IoWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  // The chips answer at one address each, so a write to 0x4001 is merely remembered.
  instance_->io_[a] = v;
  if (a == kPsg1Address) instance_->psg_[0]->Write(v);
  if (a == kPsg2Address) instance_->psg_[1]->Write(v);
}

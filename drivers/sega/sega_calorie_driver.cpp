/*
 * Runs a Z80 sound program that takes its codes from a one-byte latch and drives two AY-3-8910
 * chips through I/O ports. The constructor makes the chips and the timer; Open loads the program,
 * installs the map, resets the CPU, starts the chips and lets the program boot. After that Play
 * fills the latch, a timer tick raises the interrupt line, and the program's read of the latch
 * takes the code and drops the line. The static bus callbacks reach the board through instance_.
 */
#include "drivers/sega/sega_calorie_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"calorie"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "calorie", {"Calorie Kun vs Moguranian"}, {{"code", "program code"}}, {}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(CalorieDriver, kTag, kSubtypes, kRecords);

CalorieDriver::CalorieDriver() : ssBoardDriver(kCpuClock), tick_(OwnTimer(kTickTimerId, kTickPeriod)) {
  for (ssAY8910*& psg : psg_)
    psg = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, ssTaskChipSettings()));
}

bool CalorieDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SEGA CALORIE", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  // The board plays whatever could be read; items go to their offset.
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &CalorieDriver::AcknowledgeIrq);
  // End addresses are inclusive, hence the - 1: the program fills 0x0000-0x3FFF and the RAM
  // 0x8000-0x87FF, while the latch row covers the single address 0xC000.
  const Z80MapRow rows[] = {
      {0x0000, kProgramSize - 1, Z80MapRow::kRom, program_},
      {kRamStart, kRamStart + kRamSize - 1, Z80MapRow::kRam, ram_},
      {kLatchAddress, kLatchAddress, Z80MapRow::kNone, nullptr, &CalorieDriver::LatchRead},
  };
  MapZ80(rows, std::size(rows), &CalorieDriver::PortRead, &CalorieDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  // The chips are started before the boot run, because the program may already write to their
  // ports during it.
  for (ssAY8910* psg : psg_) {
    task.StartChip(psg, kPsgLevel, kPsgClock, 0, 0);
  }
  cpu_.Execute(kBootCycles);
  return true;
}

void CalorieDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

bool CalorieDriver::Play(int code) {
  // The cast keeps the low eight bits, so 278 plays as 22. A second code sent before the program
  // reads the latch replaces the first.
  latch_ = static_cast<uint8_t>(code);
  return true;
}

bool CalorieDriver::Stop() {
  return Play(kStopCode);
}

// The code is read once; the read also releases the interrupt line.
uint32_t CalorieDriver::LatchRead(uint32_t) {
  CalorieDriver* d = instance_;
  if (!d) return 0;
  const uint8_t code = d->latch_;
  d->latch_ = 0;
  d->cpu_.SetLine(0, CPU_LINE_CLEAR);
  return code;
}

uint8_t CalorieDriver::PortRead(uint16_t port) {
  CalorieDriver* d = instance_;
  if (!d) return 0xFF;
  // The Z80 puts a register on the upper half of the port address, so just the low byte selects:
  // 0x1210 becomes 0x10, the second chip.
  const int p = port & 0xFF;
  switch (p) {
    case 0x00: case 0x01: return d->psg_[0]->Read();
    case 0x10: case 0x11: return d->psg_[1]->Read();
    default: return d->ports_[p];
  }
}

void CalorieDriver::PortWrite(uint16_t port, uint8_t value) {
  CalorieDriver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  d->ports_[p] = value;
  switch (p) {
    case 0x00: case 0x01: d->psg_[0]->Write(p & 1, value); break;
    case 0x10: case 0x11: d->psg_[1]->Write(p & 1, value); break;
    default: break;
  }
}

int CalorieDriver::AcknowledgeIrq(int) { return 0; }

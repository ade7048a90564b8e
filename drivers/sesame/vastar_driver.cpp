/*
 * Runs the board's Z80 program and passes it sound codes through a byte of its own RAM. Open loads
 * the program, maps it, sets up the timer and the chip and lets the program boot; after that
 * OnTimer gives the interrupt and Play just stores the code. The static port handlers reach the
 * board through instance_.
 */
#include "drivers/sesame/vastar_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sesame";
constexpr const char* kSubtypes[] = {"vastar"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "vastar",
        {"VASTAR"},
        {{"code", "program code"}},
        {{"ssg_mix", 64, "AY-3-8910 mixing level"}, {"stop", VastarDriver::kDefaultStopCode, "stop code"}},
    },
    {},
};

constexpr int kPsgClock = 1536000;
constexpr int kBootCycles = 3072000;

}  // namespace

SS_BOARD_FACTORY(VastarDriver, kTag, kSubtypes, kRecords);

VastarDriver::VastarDriver() : Z80VectorBoard(kCpuClock), psg_(Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_CLASSIC, 1, ssTaskChipSettings()))) {}

bool VastarDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "VASTAR", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910");
  // Items go to their offset and stop at the end of the area.
  const ssBoardRegion regions[] = {{"code", area_, sizeof(area_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Program and RAM are both windows of area_, so the byte Play stores is the one the program
  // reads at 0x4000.
  const Z80MapRow rows[] = {
      {0x0000, 0x1FFF, Z80MapRow::kRom, area_},
      {kRamStart, kRamEnd, Z80MapRow::kData, area_ + kRamStart},
  };
  StartZ80(rows, 0xFF, &VastarDriver::PortRead, &VastarDriver::PortWrite);

  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
  // The row's "ssg_mix"; title lists written for the older name "psg_mix"
  // still set it.
  psg_mix_ = ssBoardOptionOr(config, "ssg_mix", ssBoardOptionOr(config, "psg_mix", 64));
  stop_code_ = ssBoardOptionOr(config, "stop", kDefaultStopCode);

  task.StartChip(psg_, psg_mix_, kPsgClock, 0, 0);
  // One second of the program at 3.072 MHz, run before Play can store a code.
  cpu_.Execute(kBootCycles);
  return true;
}

void VastarDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.PulseLine(0);
}

bool VastarDriver::Play(int code) {
  // Just the low 8 bits go through, and a second code replaces one the program has not read yet.
  area_[kCommandAddress] = static_cast<uint8_t>(code);
  return true;
}

bool VastarDriver::Stop() { return Play(stop_code_); }

uint8_t VastarDriver::PortRead(uint16_t port) {
  VastarDriver* d = instance_;
  if (!d) return 0xFF;
  const int p = port & 0xFF;
  // Ports 0-2 all answer from the chip; the others give back the last byte written, 0 at first.
  return p <= 2 ? d->psg_->Read() : d->ports_[p];
}

void VastarDriver::PortWrite(uint16_t port, uint8_t value) {
  VastarDriver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  if (p <= 2) d->psg_->Write(p, value);
  d->ports_[p] = value;
}

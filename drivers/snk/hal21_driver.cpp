/*
 * Runs the Z80 sound program of two boards that differ here in title and interrupt rate, with two
 * PSGs as output. Open loads the program, starts the chips and the timer, maps the bus and then
 * boots the program, so Play can send codes once it returns. A command puts a code in latch_ and
 * sets status bits; UpdateNmi turns those bits into the NMI line, and the program's reads of
 * 0xA000 and 0xC000 come back through the static handlers to fetch the code and clear bits.
 */
#include "drivers/snk/hal21_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/snk/snk_status_line.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
constexpr const char* kSubtypes[] = {"hal21", "jcross"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "hal21", {"HAL21"}, {{"code", "program code"}}, {{"psg_mix", 128, "AY-3-8910 mixing level"}}},
    {kTag, "jcross", {"JUMPING CROSS"}, {{"code", "program code"}}, {{"psg_mix", 128, "AY-3-8910 mixing level"}}},
    {},
};

constexpr int kPsgMix = 128;
constexpr int kTimerId = 1;
constexpr int kRealChip = 1;
// Interrupt rate of the board timer by variant.
constexpr double kHal21Rate = 220.0;
constexpr double kJumpingCrossRate = 244.0;
constexpr uint8_t kStatusRead = 0x04;  // cleared when the program reads the latch

}  // namespace

SS_BOARD_FACTORY_INDEXED(Hal21Driver, kTag, kSubtypes, kRecords, 1);

Hal21Driver::Hal21Driver(int variant) : ssBoardDriver(kCpuClock), variant_(variant), dump_(Own(new ssMemoryDump(kDumpSize))) {}

bool Hal21Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool jcross = variant_ == kJumpingCross;
  ssBoardDescribe(task.GetDriverInfo(), jcross ? "JUMPING CROSS" : "HAL21", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", memory_, sizeof(memory_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  for (ssAY8910*& psg : psg_) {
    psg = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, kRealChip, task.GetChipSettings()));
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  timer_ = OwnTimer(kTimerId, 1.0 / (jcross ? kJumpingCrossRate : kHal21Rate));
  dump_->SetMemory(memory_ + 0x8000, kDumpSize);
  task.AddChip(dump_);

  cpu_.Init(&z80_info, &z80_irq_ack_clear);  // clears line 0, answers 0xFF
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0x3FFF, memory_);
  cpumem_map_read(0x0000, 0x7FFF, memory_);
  cpumem_map_ram(0x8000, 0x87FF, memory_ + 0x8000);
  cpumem_install_read(0xA000, 0xC000, &Hal21Driver::ReadHandler);
  cpumem_install_write(0xE000, 0xE009, &Hal21Driver::WriteHandler);
  cpumem_set_port_read(&Hal21Driver::PortRead);
  StartCpu();
  // Two million cycles are half a second at 4 MHz. This runs last because the program needs the
  // bus map and the chips in place.
  cpu_.Execute(kBootCycles);
  return true;
}

void Hal21Driver::OnTimer(int id) {
  // The line stays up until the CPU accepts the interrupt, so an expiry that comes while
  // interrupts are off is kept, but two such expiries count as one.
  if (id == kTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

// The NMI follows the status byte; the processor takes one only where the
// line rises, so a command sent while it stands is no new NMI.
void Hal21Driver::UpdateNmi() { ssSnkUpdateStatusLine(cpu_, CPU_INPUT_LINE_NMI, status_); }

void Hal21Driver::SendCommand(uint8_t code) {
  status_ |= kSnkStatusCommand;
  latch_ = code;
  UpdateNmi();
}

// The gap of 1,000,000 cycles, a quarter of a second, lets the program read wait code 3 and drop
// the NMI line; without that fall, the second command would change the latch but raise no new NMI.
bool Hal21Driver::Play(int code) {
  SendCommand(kWaitCode);
  cpu_.Execute(kPlayGapCycles);
  SendCommand(static_cast<uint8_t>(code));
  return true;
}

bool Hal21Driver::Stop() {
  SendCommand(kStopCode);
  return true;
}

uint32_t Hal21Driver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  switch (address & 0xFFFF) {
    // This read clears just bit 0x04 and the latch keeps its code, so a second read returns the
    // same value.
    case 0xA000:
      instance_->status_ &= static_cast<uint8_t>(~kStatusRead);
      instance_->UpdateNmi();
      return instance_->latch_ & 0xFF;
    case 0xC000:
      instance_->status_ &= static_cast<uint8_t>(~kSnkStatusPending);
      instance_->UpdateNmi();
      return 0xFF;
    default:
      return 0xFF;
  }
}

void Hal21Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFF;
  // The low address bit picks the PSG's port: 0xE005 is port 1 of the second chip, which answers
  // at 0xE008 and 0xE009 as well.
  const int port = static_cast<int>(a & 1);
  if (a == 0xE000 || a == 0xE001) {
    instance_->psg_[0]->Write(port, static_cast<uint8_t>(value));
  } else if (a == 0xE004 || a == 0xE005 || a == 0xE008 || a == 0xE009) {
    instance_->psg_[1]->Write(port, static_cast<uint8_t>(value));
  }
}

uint8_t Hal21Driver::PortRead(uint16_t) { return 0; }

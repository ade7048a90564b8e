/*
 * Emulates a Z80 board around one 64 KB array that serves as ROM, RAM, code latch and backing
 * store of the handler window. Open loads the array and starts the processor and both AYs; a timer
 * then pulses the interrupt at a fixed rate. Play restarts the program and writes the code into
 * the array, where the program finds it by ordinary memory reads, with no interrupt of its own.
 * Register writes reach the AYs through WriteHandler.
 */
#include "drivers/capcom/capcom1942_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
constexpr const char* kSubtypes[] = {"1942"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "1942",
        {"1942"},
        {{"code", "program code"}},
        {{"psg_mix", 112, "AY-3-8910 mixing level"}},
    },
    {},
};

constexpr int kIrqTimerId = 0;

}  // namespace

SS_BOARD_FACTORY(Capcom1942Driver, kTag, kSubtypes, kRecords);

Capcom1942Driver::Capcom1942Driver() : Z80VectorBoard(kCpuClock) {
  psg_[0] = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 1, ssTaskChipSettings()));
  psg_[1] = Own(ssAY8910::Create(ssAY8910::kAY8910, 1, 2, ssTaskChipSettings()));
  // At 3 MHz this leaves about 12521 processor cycles between two interrupts.
  timer_ = OwnTimer(kIrqTimerId, 1.0 / kIrqRate);
}

bool Capcom1942Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "1942", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 112);

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kRom, image_},
      {0x4000, 0x6FFF, Z80MapRow::kData, image_ + 0x4000},  // RAM; the latch at 0x6000
      {0x8000, 0xCFFF, Z80MapRow::kNone, nullptr, &Capcom1942Driver::ReadHandler, &Capcom1942Driver::WriteHandler},
  };
  StartZ80(rows, 0xFF, &Capcom1942Driver::PortRead, &Capcom1942Driver::PortWrite);

  for (ssAY8910* psg : psg_) {
    task.StartChip(psg, psg_mix, kPsgClock, 0, 0);
  }
  // 30000 cycles are 10 ms at 3 MHz. The AYs are started first, as the program can write to them
  // here.
  cpu_.Execute(30000);  // past the program's start-up
  return true;
}

void Capcom1942Driver::OnTimer(int id) {
  if (id != kIrqTimerId) return;
  vector_ = 0xFF;
  cpu_.PulseLine(0);
}

bool Capcom1942Driver::Play(int code) {
  // The board restarts its program for every code and lets it run a second
  // with an empty latch before the code arrives.
  Stop();
  // The code must wait for this run: stored earlier, it would be met by a program still starting
  // up.
  cpu_.Execute(kRestartCycles);
  image_[kLatch] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool Capcom1942Driver::Stop() {
  // Cleared before the reset, so the restarted program does not find the previous code. The rest
  // of the RAM and the port bytes are not cleared here.
  image_[kLatch] = 0;
  cpu_.Reset();
  return true;
}

uint32_t Capcom1942Driver::ReadHandler(uint32_t address) {
  // Reads give the byte last written, or the loaded one; the AYs are not read back.
  return instance_ ? instance_->image_[address & 0xFFFF] : 0xFF;
}

void Capcom1942Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // Every write is stored, those to the AY addresses too, so that ReadHandler can return it.
  instance_->image_[a] = static_cast<uint8_t>(value);
  // 0x8000/0xC000 select a register of AY 1/AY 2, 0x8001/0xC001 write it.
  if (a == 0x8000 || a == 0x8001) instance_->psg_[0]->Write(a & 0xFF, static_cast<int>(value & 0xFF));
  // The low byte is the AY's port: 0xC001 gives port 1, the data write of the second chip.
  if (a == 0xC000 || a == 0xC001) instance_->psg_[1]->Write(a & 0xFF, static_cast<int>(value & 0xFF));
}

// The ports are plain memory. The Z80 puts a full 16-bit address on the bus for port access, so
// just the low byte counts: 0x1234 is port 0x34.
uint8_t Capcom1942Driver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void Capcom1942Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

/*
 * Runs a Z80 sound program with two AYs, using the setup shared by the Tehkan PSG boards. Open
 * loads the image, maps it with the latch, and starts the chips and the timer. Play stores a code
 * in the image and raises an IRQ, and the program fetches it through LatchRead, while each timer
 * tick gives an NMI. The program's port accesses arrive at ReadPort and WritePort, which choose
 * the AY by port number.
 */
#include "drivers/tehkan/swimmer_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "drivers/tehkan/tehkan_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"swimmer"};
constexpr int kPsgMix = 128;

// Open uses the same two constants as its fallbacks, so the listed defaults match the ones in
// effect.
const ssDriverTypeRecord kRecords[] = {
    {kTehkanTag,
     "swimmer",
     {"SWIMMER"},
     {{"code", "program code"}},
     {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}, {"stop", SwimmerDriver::kStopCode, "stop code"}}},
    {},
};

// Each AY: data at the even port, register select at the odd one; reads at
// the even port.
constexpr uint8_t kPsgPorts[2] = {0x00, 0x80};

}  // namespace


SS_BOARD_FACTORY(SwimmerDriver, kTehkanTag, kSubtypes, kRecords);

SwimmerDriver::SwimmerDriver() : TehkanPsgBoard(kCpuClock, kStopCode) {
  psg_[0] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_FMSYN, 1, ssTaskChipSettings()));
  psg_[1] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_FMSYN, 2, ssTaskChipSettings()));
  view_ = Own(new ssMemoryDump(kViewSize));
}

bool SwimmerDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SWIMMER", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2");
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  stop_code_ = ssTehkanOption(config, "stop", kStopCode);

  // The ROM row also covers the RAM at 0x2000-0x23FF. The second row adds writing to those same
  // bytes, so the program reads back what it stored.
  const Z80MapRow rows[] = {
      {0x0000, 0x23FF, Z80MapRow::kRom, image_},
      {0x2000, 0x23FF, Z80MapRow::kWrite, image_ + 0x2000},
      {kLatch, kLatch, Z80MapRow::kNone, nullptr, &SwimmerDriver::LatchRead, &SwimmerDriver::LatchWrite},
  };
  StartZ80(rows, 0xFF, &SwimmerDriver::PortRead, &SwimmerDriver::PortWrite);

  // The memory view starts at 0x2000, where the RAM begins.
  StartPsgBoard(2, kPsgClock, ssTehkanOption(config, "psg_mix", kPsgMix), 0x2000, kTimerPeriod);
  return true;
}

void SwimmerDriver::OnTimer(int id) {
  if (id == kTimerId) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool SwimmerDriver::Play(int code) {
  // The code goes in before the interrupt, so the program finds it there. As reading does not
  // clear the latch, the IRQ is what marks a new command, even when the code is the same as the
  // last.
  image_[kLatch] = static_cast<uint8_t>(code);
  vector_ = 0;
  cpu_.PulseLine(0);
  return true;
}

uint8_t SwimmerDriver::ReadPort(uint8_t port) {
  // Only the even port reads an AY; the odd one returns the last value written to it.
  for (int n = 0; n < 2; ++n)
    if (port == kPsgPorts[n]) return psg_[n]->Read();
  return ports_[port];
}

void SwimmerDriver::WritePort(uint8_t port, uint8_t value) {
  ports_[port] = value;
  // Bit 0 is inverted because the data port is the even one here: 0x81 selects a register on the
  // second AY (1 - 1 = 0), and 0x80 writes its data (1 - 0 = 1).
  for (int n = 0; n < 2; ++n)
    if ((port & 0xFE) == kPsgPorts[n]) psg_[n]->Write(1 - (port & 1), value);
}

// The latch keeps its code when read.
uint32_t SwimmerDriver::LatchRead(uint32_t address) {
  // The latch cell is part of the image, so the address itself is the index. With no driver
  // present the read gives 0xFF.
  return instance_ ? instance_->image_[address & 0xFFFF] : 0xFF;
}

/*
 * Gives the Hang-On board its memory map, its interrupt relay and its way of receiving codes. Play
 * stores the code and signals it with an NMI, while the YM2203's timer events reach the Z80
 * through the relay in OnTimer. The program's accesses to the chip come back through the static
 * OpnRead and OpnWrite.
 */
#include "drivers/sega/sega_hangon_driver.h"

#include <iterator>

#include "cpu/env/cpumem.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym2203.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"hangon"};

constexpr ssDriverTypeRecord kRecords[] = {SegaOpnBoard::Record("hangon", "HANG ON"), {}};

constexpr uint8_t kCodePort = 0x40;

}  // namespace

SS_BOARD_FACTORY(HangOnDriver, kTag, kSubtypes, kRecords);

void HangOnDriver::MapMemory() {
  cpumem_map_read(0x0000, 0x3FFF, memory_);
  cpumem_map_ram(0x4000, 0xCFFF, memory_ + 0x4000);
  cpumem_install_read(0xD000, 0xD001, &HangOnDriver::OpnRead);
  cpumem_install_write(0xD000, 0xD001, &HangOnDriver::OpnWrite);
  pcm_.InstallWindow(0xE000, 0xE0FF);
  cpumem_map_ram(0xF000, 0xFFFF, memory_ + 0xF000);
}

void HangOnDriver::OnTimer(int id) {
  // The line stays asserted through acknowledges until the program resets
  // the chip's timer flags.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, id);
}

bool HangOnDriver::Play(int code) {
  // Both copies are stored before the NMI, so its handler finds the new code whether it reads
  // memory or the port.
  memory_[kCodeAddress] = ports_[kCodePort] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

uint32_t HangOnDriver::OpnRead(uint32_t address) {
  return instance_ && instance_->opn_ ? instance_->opn_->Read(address & 1) : 0xFF;
}

void HangOnDriver::OpnWrite(uint32_t address, uint32_t value) {
  if (instance_ && instance_->opn_) instance_->opn_->Write(address & 1, static_cast<int>(value & 0xFF));
}

/*
 * Runs the Space Harrier sound program with its YM2203 in the middle of work RAM. Since the chip
 * takes just two addresses of its page, that page goes through handlers that choose between chip
 * and memory_, while the rest is mapped directly.
 */
#include "drivers/sega/sega_sharrier_driver.h"

#include <iterator>

#include "cpu/env/cpumem.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym2203.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"sharrier"};

constexpr ssDriverTypeRecord kRecords[] = {SegaOpnBoard::Record("sharrier", "SPACE HARRIER"), {}};

constexpr uint8_t kCodePort = 0x40;
constexpr uint8_t kCodeMirror = 0xC0;

}  // namespace

SS_BOARD_FACTORY(ShrDriver, kTag, kSubtypes, kRecords);

void ShrDriver::MapMemory() {
  cpumem_map_ram(0x0000, 0xCFFF, memory_);
  cpumem_install_read(0xD000, 0xD0FF, &ShrDriver::OpnWindowRead);
  cpumem_install_write(0xD000, 0xD0FF, &ShrDriver::OpnWindowWrite);
  // The offset equals the address, so direct maps and handlers agree on where a byte lives.
  cpumem_map_ram(0xD100, 0xDFFF, memory_ + 0xD100);
  pcm_.InstallWindow(0xE000, 0xE0FF);
  cpumem_map_ram(0xE100, 0xFFFF, memory_ + 0xE100);
}

void ShrDriver::OnTimer(int) {}

bool ShrDriver::Play(int code) {
  // Both ports are filled before the NMI, so the program finds the new code at either.
  ports_[kCodePort] = ports_[kCodeMirror] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

// 0xD000-0xD0FF: the YM2203 at low bytes 0 and 1, work RAM elsewhere.
uint32_t ShrDriver::OpnWindowRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint8_t low = static_cast<uint8_t>(address);
  // 0xD001 gives low byte 1 and reaches the chip; 0xD002 gives 2 and falls through to memory.
  if (low <= 1) return instance_->opn_ ? instance_->opn_->Read(low) : 0xFF;
  return instance_->memory_[address & 0xFFFF];
}

void ShrDriver::OpnWindowWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint8_t low = static_cast<uint8_t>(address);
  if (low > 1)
    instance_->memory_[address & 0xFFFF] = static_cast<uint8_t>(value);
  else if (instance_->opn_)
    instance_->opn_->Write(low, static_cast<int>(value & 0xFF));
}

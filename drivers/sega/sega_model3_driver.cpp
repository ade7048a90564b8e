/*
 * Runs one 68000 with two SCSPs, each chip sharing its half of ram_ with the CPU. Open loads the
 * images, maps RAM, chips, ROM and samples, resets the CPU and only then starts the chips and the
 * boot run. Two periodic timers pulse the CPU's input lines, Play sends codes, and SelectBank
 * moves the whole sample window at once.
 */
#include "drivers/sega/sega_model3_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/scsp.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"model3"};

// Only the terminating record: the driver list shows no row for the board.
const ssDriverTypeRecord kRecords[] = {
    {},
};

constexpr uint32_t kRam0 = 0x000000, kRam1 = 0x200000;
constexpr uint32_t kRomWindow = 0x600000, kRomWindowEnd = 0x67FFFF;
constexpr uint32_t kPcmWindow = 0x800000, kPcmWindowEnd = 0xFFFFFF;
constexpr uint32_t kBankBit = 0x10;
constexpr uint32_t kBankedFrom = 0x800000;

}  // namespace

SS_BOARD_FACTORY(Model3Driver, kTag, kSubtypes, kRecords);

Model3Driver::Model3Driver()
    : SegaScspBoard(kCpuClock, true, 2),
      program_(kAreaSize, 0),
      ram_(kAreaSize, 0),
      slow_timer_(std::make_unique<ssTimer>(kSlowTimerId)),
      fast_timer_(std::make_unique<ssTimer>(kFastTimerId)) {
  // The timers are armed before Open has run, which is why OnTimer tests opened_ before it touches
  // the CPU.
  ssBoardArmTimer(*slow_timer_, kSlowPeriod);
  ssBoardArmTimer(*fast_timer_, kFastPeriod);
}

bool Model3Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SEGA MODEL3", driver_cpu::kM68000, driver_cpu::kNone, "YMF292 x2");
  AllocatePcm(config);
  const int mix[2] = {ssBoardOptionOr(config, "pcm1_mix", 256), ssBoardOptionOr(config, "pcm2_mix", 256)};

  const ssBoardRegion regions[] = {
      {"code", program_.data(), program_.size(), false},
      {"pcm", pcm_.data(), std::min(pcm_.size(), static_cast<size_t>(std::max(pcm_size_, 0))), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  ExchangeBytes(program_);

  InitCpu();
  // Each pointer is used twice, for the CPU's map and for StartScsp, so what the program writes at
  // 0x200000 is what the second chip finds at the start of its own RAM.
  uint8_t* ram[2] = {ram_.data(), ram_.data() + kSoundRamSize};
  const uint32_t ram_at[2] = {kRam0, kRam1};
  for (int n = 0; n < 2; ++n) {
    cpumem_map_ram(ram_at[n], ram_at[n] + kSoundRamSize - 1, ram[n]);
  }
  const uint32_t scsp_end[2] = {kScspBase[0] + kScspSpan - 1, kScspBase[1] + kScspSpan - 1};
  // The chip number is a template argument because the handlers get only an address; each range
  // therefore needs its own set.
  cpumem_install_read8(kScspBase[0], scsp_end[0], &ReadScspByte<0>);
  cpumem_install_read16(kScspBase[0], scsp_end[0], &ReadScspWord<0>);
  cpumem_install_write8(kScspBase[0], scsp_end[0], &WriteScspByte<0>);
  cpumem_install_write16(kScspBase[0], scsp_end[0], &WriteScspWord<0>);
  cpumem_install_read8(kScspBase[1], scsp_end[1], &ReadScspByte<1>);
  cpumem_install_read16(kScspBase[1], scsp_end[1], &ReadScspWord<1>);
  cpumem_install_write8(kScspBase[1], scsp_end[1], &WriteScspByte<1>);
  cpumem_install_write16(kScspBase[1], scsp_end[1], &WriteScspWord<1>);
  cpumem_install_write8(kBankBase, kBankEnd, &SegaScspBoard::WriteBank);
  cpumem_install_write16(kBankBase, kBankEnd, &SegaScspBoard::WriteBank);
  cpumem_map_rom(kRomWindow, kRomWindowEnd, program_.data() + kRomOffset);
  // The window starts at offset 0, the same state that SelectBank gives for a clear bank bit.
  MapPcmWindow(kPcmWindow, kPcmWindowEnd, 0);
  ResetCpu(ram_.data(), program_.data() + kRomOffset);

  for (int n = 0; n < 2; ++n) StartScsp(n, ram[n], mix[n]);
  BootRun();
  return true;
}

void Model3Driver::OnTimer(int id) {
  if (!opened_) return;
  if (id == kSlowTimerId)
    cpu_.PulseLine(1);
  else if (id == kFastTimerId)
    cpu_.PulseLine(2);
}

// Bit 4 is forced on in the high byte and its other bits are kept: 0x0023 goes out as AE 10 23 and
// 0x0123 as AE 11 23.
bool Model3Driver::Play(int code) {
  SendCode(0xAE, static_cast<uint8_t>((code >> 8) | 0x10), static_cast<uint8_t>(code));
  return true;
}

// Only bit 4 of the value matters. Bus address 0x900000 shows sample offset 0x100000 while it is
// clear and 0x900000 while it is set.
void Model3Driver::SelectBank(uint32_t value) {
  MapPcmWindow(kPcmWindow, kPcmWindowEnd, (value & kBankBit) ? kBankedFrom : 0);
}

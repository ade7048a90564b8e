/*
 * Runs the Super Monaco GP sound program on the shared Z80 and YM2151 board, adding the PCM chip
 * and a periodic NMI. Open loads the regions, starts the CPU and chips, and arms the timer last.
 * Play only leaves bytes in work RAM, so a code waits there until the program looks.
 */
#include "drivers/sega/sega_smgp_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/segapcm.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"spmonaco"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "spmonaco",
     {"SUPER MONACO GRAND PRIX"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", 128, "YM2151 mixing level"},
      {"pcm_mix", 136, "PCM mixing level"},
      {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},
      {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}},
    {},
};

constexpr uint8_t kCodeFlag = 0x80;

}  // namespace

SS_BOARD_FACTORY(SuperMonacoGPDriver, kTag, kSubtypes, kRecords);

SuperMonacoGPDriver::SuperMonacoGPDriver() {
  // Sized once here, because Open hands its address to both the loader and the PCM chip; resizing
  // it later would leave the chip with a stale pointer.
  pcm_area_.assign(kPcmAreaSize, 0);
  pcm_.Create(2);
}

bool SuperMonacoGPDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SEGA X-BOARD", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "315-5218");
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 136);
  const ssBoardRegion regions[] = {
      {"code", memory_, sizeof(memory_), false},
      {"pcm", pcm_area_.data(), pcm_area_.size(), false},
  };
  // A failed load leaves before the CPU, the chips or the timer are started.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  StartZ80();
  StartOpm(config);
  pcm_.chip()->Init(kPcmClock, task.GetSettings().effective_sampling_rate(), 0x1000, 112, pcm_area_.data(), pcm_area_.size());
  pcm_.Attach(config, pcm_mix);

  // The NMI paces the program whether or not a code was sent.
  nmi_timer_ = std::make_unique<ssTimer>(kNmiTimerId);
  // One period is about 1.5 ms.
  ssBoardArmTimer(*nmi_timer_, kNmiPeriod);
  return true;
}

void SuperMonacoGPDriver::MapMemory() {
  cpumem_map_ram(0x0000, 0xEFFF, memory_);
  pcm_.InstallWindow(0xF000, 0xF0FF);
  cpumem_map_ram(0xF100, 0xFFFF, memory_ + 0xF100);
}

bool SuperMonacoGPDriver::Play(int code) {
  // The code goes in before the flag, so that the flag never stands beside an old code.
  memory_[kCodeAddress] = static_cast<uint8_t>(code);
  memory_[kFlagAddress] = kCodeFlag;
  return true;
}

bool SuperMonacoGPDriver::Stop() { return Play(kStopCode); }

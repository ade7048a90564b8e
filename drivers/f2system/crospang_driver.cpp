#include "drivers/f2system/crospang_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "f2system";
constexpr const char* kSubtypes[] = {"crospang"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "crospang",
        {"CROSS PANG"},
        {{"code", "program code"}, {"pcm", "ADPCM data"}},
        {{"opl_mix", 256, "YM3812 mixing level"}, {"pcm_mix", 256, "MSM6295 mixing level"}},
    },
    {},
};

constexpr int kOplClock = 4000000;
constexpr int kOkiRate = 8000;

}  // namespace

SS_BOARD_FACTORY(CrospangDriver, kTag, kSubtypes, kRecords);

// The chips exist from the start, and program memory is cleared (an
// address no item reaches runs NOPs, never the last title's code).
CrospangDriver::CrospangDriver()
    : PortOkiBoardOf(kCpuClock, kRamStart), opl_(Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0x100))) {
  CreateSampleChips();
}

bool CrospangDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "CROSS PANG", driver_cpu::kZ80, driver_cpu::kNone, "YM3812", "MSM6295");
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", 256);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);

  if (!LoadAndStart(config)) return false;

  opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  opl_->SetVolume(0, 0, opl_mix);
  task.AddChip(opl_);
  StartSamplesAndBoot(kOkiRate, pcm_mix);
  return true;
}

void CrospangDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, opl_, id);
}

// The code waits in the command port until the program reads it; a second
// code before that read replaces the first. No interrupt.
bool CrospangDriver::Play(int code) {
  ports_[kCommandPort] = static_cast<uint8_t>(code);
  return true;
}

uint8_t CrospangDriver::ReadPort(int p) {
  switch (p) {
    case 0: case 1: return static_cast<uint8_t>(opl_->Read(p));
    case 2: return oki_->ReadStatus();
    case kCommandPort: {
      const uint8_t code = ports_[p];
      ports_[p] = 0;  // a command is read once
      return code;
    }
    default: return ports_[p];
  }
}

void CrospangDriver::WritePort(int p, uint8_t value) {
  switch (p) {
    case 0: case 1: opl_->Write(p, value); break;
    case 2: oki_->Write(2, value); break;
    default: break;
  }
}

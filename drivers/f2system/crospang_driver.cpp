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
    : PortOkiBoard(kCpuClock, kRamStart), opl_(Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0x100))) {
  CreateSampleChips();
}

bool CrospangDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "CROSS PANG", driver_cpu::kZ80, driver_cpu::kNone, "YM3812", "MSM6295");
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", 256);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);

  if (!LoadAndStart(config, &crospang_irq_ack, &crospang_port_read, &crospang_port_write)) return false;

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

bool CrospangDriver::Stop() { return Play(kStopCode); }

int crospang_irq_ack(int line) {
  CrospangDriver* d = CrospangDriver::instance_;
  if (!d) return 0xFF;
  return d->AcknowledgeVector(line);
}

uint8_t crospang_port_read(uint16_t port) {
  CrospangDriver* d = CrospangDriver::instance_;
  if (!d) return 0xFF;
  const int p = port & 0xFF;
  switch (p) {
    case 0: case 1: return static_cast<uint8_t>(d->opl_->Read(p));
    case 2: return d->oki_->ReadStatus();
    case CrospangDriver::kCommandPort: {
      const uint8_t code = d->ports_[p];
      d->ports_[p] = 0;  // a command is read once
      return code;
    }
    default: return d->ports_[p];
  }
}

void crospang_port_write(uint16_t port, uint8_t value) {
  CrospangDriver* d = CrospangDriver::instance_;
  if (!d) return;
  const int p = port & 0xFF;
  switch (p) {
    case 0: case 1: d->opl_->Write(p, value); break;
    case 2: d->oki_->Write(2, value); break;
    default: break;
  }
  d->ports_[p] = value;
}

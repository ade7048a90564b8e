#include "drivers/nics/nics_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "nics";
constexpr const char* kSubtypes[] = {"drgnbowl"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "drgnbowl",
        {"DRAGON BOWL"},
        {{"code", "program code"}, {"pcm", "ADPCM data"}},
        {{"opm_mix", 256, "YM2151 mixing level"}, {"pcm_mix", 256, "MSM6295 mixing level"}},
    },
    {},
};

constexpr int kOkiRate = 7575;
constexpr int kOpmRealChip = 1;

}  // namespace

SS_BOARD_FACTORY(NicsDriver, kTag, kSubtypes, kRecords);

// The chips exist from the start; RAM, program memory and the ports are
// clear.
NicsDriver::NicsDriver()
    : PortOkiBoardOf(kCpuClock, kRamStart),
      opm_(Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, kOpmRealChip, SS_ENGINE_SETTING, ssTaskChipSettings()))) {
  CreateSampleChips();
}

bool NicsDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "DRAGON BOWL", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", 256);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);

  // A missing sample file leaves the ROM silent.
  if (!LoadAndStart(config)) return false;

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);
  StartSamplesAndBoot(kOkiRate, pcm_mix);
  return true;
}

// The YM2151's timers run for its status flags only: its interrupt output
// is not wired to the Z80, so a release needs nothing.
void NicsDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA) opm_->OnTimerA();
  if (id == kBoardFmTimerB) opm_->OnTimerB();
}

// The code replaces the latch and holds line 0 until the program reads it.
bool NicsDriver::Play(int code) {
  ports_[kLatchPort] = static_cast<uint8_t>(code & 0xFF);
  vector_ = 0xFF;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

uint8_t NicsDriver::ReadPort(int p) {
  switch (p) {
    case 0x00: case 0x01: return opm_->Read(p);
    case kOkiPort: return oki_->ReadStatus();
    case kLatchPort:
      // Reading the latch answers the request; the code stays.
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      return ports_[p];
    default: return ports_[p];
  }
}

void NicsDriver::WritePort(int p, uint8_t value) {
  switch (p) {
    case 0x00: case 0x01: opm_->Write(p, value); break;
    case kOkiPort: oki_->Write(0, value); break;
    default: break;
  }
}

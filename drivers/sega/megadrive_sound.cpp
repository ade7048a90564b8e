#include "drivers/sega/megadrive_sound.h"

#include <algorithm>

#include "core/settings.h"
#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/chips/lowpass.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/ym2612.h"

namespace {
constexpr int kMaxFilterOrder = 16;
}  // namespace

void ssMegaDriveStartSound(const MegaDriveSoundSetup& setup, ssYM2612*& fm, ssDAC*& dac, ssSN76496* psg,
                           ssLowPassFilter* filter) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  fm = ssYM2612::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2612::kYM2612, setup.engine, task.GetChipSettings(), setup.showfm3ex);
  fm->Init(static_cast<uint32_t>(setup.master / 7), task.GetSettings().effective_sampling_rate());
  fm->SetVolume(0, 0, setup.opn_mix);
  task.AddChip(fm);
  const int resolved = setup.engine == SS_ENGINE_SETTING ? settings.ym2612_type : setup.engine;
  if (resolved != SS_ENGINE_FMX) {
    const bool pan = setup.dac_pan;
    fm->SetDacWriteHandler([&dac, pan](int reg, int value) {
      if (reg == 0x2A)
        dac->WriteUnsigned8(value);
      else if (reg == 0x2B)
        dac->SetEnabled((value & 0x80) != 0);
      else if (reg == 0xB6 && pan)
        dac->SetPan(value);
    });
    dac = new ssDAC();
    dac->Init();
    dac->SetVolume(0, 0, setup.dac_mix);
    task.AddChip(dac);
  }

  psg->Init(static_cast<uint32_t>(setup.master / 15), task.GetSettings().effective_sampling_rate());
  psg->SetVolume(0, 0, setup.ssg_mix);
  task.AddChip(psg);

  if (dac) {
    const int order = std::min(setup.lpf_order, kMaxFilterOrder);
    if (order > 0 && setup.lpf_freq > 0)
      filter->Init(dac->GetOutputFormat(0), settings.effective_sampling_rate(), order, setup.lpf_freq);
    task.AddFilterChip(dac);
  }

  fm->Write(0, 0x29);
  fm->Write(1, 0x83);
}

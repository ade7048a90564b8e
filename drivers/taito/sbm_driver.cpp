#include "drivers/taito/sbm_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/fm/ym2610b.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kSubtypes[] = {"sonicb"};

const ssDriverTypeRecord kRecords[] = {
    {"taito", "sonicb", {"SONIC BLAST MAN"}, {{"code", "program code"}, {"adpcm", "ADPCM   data"}}, {}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(SBMDriver, "taito", kSubtypes, kRecords);

SBMDriver::SBMDriver()
    : TaitoOpnbBoardOf(TaitoOpnbMap{}, new ssYM2610B(kBoardFmTimerA, kBoardFmTimerB, 1, ssTaskChipSettings()), 0, kAdpcmSize, 0) {}

bool SBMDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SONIC BLAST MAN", driver_cpu::kZ80, driver_cpu::kNone, "YM2610B");
  if (!LoadImages(config, "adpcm", nullptr)) return false;
  StartZ80();

  chip_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), adpcm_a_.get(), adpcm_a_size_, adpcm_a_.get(), adpcm_a_size_);
  // The YM2610B keeps one level for its FM and ADPCM output whatever the
  // sub-output: it ends at 255, the SSG at 214.
  chip_->SetVolume(0, 0, 255);
  chip_->SetVolume(0, 1, 0);
  chip_->SetVolume(0, 2, 0);
  chip_->SetVolume(0, 3, 255);
  chip_->SetVolume(1, 0, 214);
  AddChips();
  return true;
}

bool SBMDriver::FinishStart() {
  // One image for both units, uploaded whether or not the title lists it.
  chip_->UploadAdpcmToRealChip(adpcm_a_.get(), adpcm_a_size_, nullptr, 0, ssSoundTask::GetInstance());
  cpu_.Execute(kBootCycles);
  comm_->MasterWrite(kFirstCode, 0);
  return true;
}

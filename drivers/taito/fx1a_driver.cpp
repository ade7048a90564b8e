/*
 * Brings a Z80 and YM2610B board up on top of a shared OPNB base and turns play codes into mailbox
 * writes. Open loads the images, starts the processor and then sets up the chip. FinishStart
 * depends on that work: it uploads the loaded data and runs the program through its first command.
 * After that, Play just posts codes.
 */
#include "drivers/taito/fx1a_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/fm/ym2610b.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kSubtypes[] = {"fx1a"};

// The record lists a Z80 clock the board does not read: it runs at 4 MHz.
const ssDriverTypeRecord kRecords[] = {
    {"taito", "fx1a", {"TAITO FX-1A"}, TAITO_OPNB_REGIONS, {{"z80_clock", 4000000, "Z80 clock"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(TaitoFX1ADriver, "taito", kSubtypes, kRecords);

TaitoFX1ADriver::TaitoFX1ADriver()
    : TaitoOpnbBoardOf(TaitoOpnbMap{}, new ssYM2610B(kBoardFmTimerA, kBoardFmTimerB, 1, ssTaskChipSettings()), 1, kAdpcmASize,
                       kAdpcmBSize) {}

bool TaitoFX1ADriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TAITO FX-1A SYSTEM", driver_cpu::kZ80, driver_cpu::kNone, "YM2610B");
  const int setting = task.GetSettings().romeo_ym2608_gain_fm;
  const int gain = ssBoardOptionOr(config, "romeo_ym2608_gain_fm", setting);

  if (!LoadImages(config, "adpcma", "adpcmb")) return false;
  StartZ80();

  InitChipSharingAdpcm();
  chip_->SetVolume(0, 0, 256);
  chip_->SetVolume(1, 0, 256);
  static_cast<ssYM2610B*>(chip_)->SetRealChipFmGain(gain);
  AddChips();
  return true;
}

// The first run gives the program time to set itself up before a command arrives. The second lets
// it take kFirstCode before 0 replaces it in slot 0.
bool TaitoFX1ADriver::FinishStart() {
  UploadLoaded();
  cpu_.Execute(kBootCycles);
  comm_->MasterWrite(kFirstCode, 0);
  cpu_.Execute(kBootCycles);
  comm_->MasterWrite(0, 0);
  return true;
}

bool TaitoFX1ADriver::Play(int code) {
  // Code 0x0123 goes out as 0x23, then 0x01.
  comm_->MasterWrite(code & 0xFF, 0);
  comm_->MasterWrite((code >> 8) & 0xFF, 1);
  return true;
}

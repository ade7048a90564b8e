/*
 * Runs a board's own sound program on a Z80 and hands it sound codes through a two-slot mailbox,
 * with a YM2610 making the sound. Open loads the program and both ADPCM images, starts the Z80 and
 * then sets up the chip on those images. FinishStart passes the samples on for a real chip and
 * runs the program through its boot cycles. Play only fills the mailbox; the program acts on it
 * when the Z80 next runs.
 */
#include "drivers/easttechnology/gigandes_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2610.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kSubtypes[] = {"gigandes"};

constexpr int kOpnbMix = 256;
constexpr int kSsgMix = 192;

const ssDriverTypeRecord kRecords[] = {
    {"easttechnology",
     "gigandes",
     {"GIGANDES", "BALLOON BROTHERS"},
     TAITO_OPNB_REGIONS,
     {{"opnb_mix", kOpnbMix, "YM2610 mixing level"},
      {"ssg_mix", kSsgMix, "YM2610(SSG) mixing level"},
      {"fm_mix", 0, "YM2610(FM) mixing level"},
      {"adpcma_mix", 0, "YM2610(ADPCM-A) mixing level"},
      {"adpcmb_mix", 0, "YM2610(ADPCM-B) mixing level"}}},
    {},
};

// Work RAM only at 0xC000-0xDFFF, nothing fetched above 0x7FFF, four
// program pages.
constexpr TaitoOpnbMap kMap{0xC000, false, 3};

}  // namespace

SS_BOARD_FACTORY(GigandesDriver, "easttechnology", kSubtypes, kRecords);

GigandesDriver::GigandesDriver()
    : TaitoOpnbBoardOf(kMap, ssYM2610::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2610::kYM2610, SS_ENGINE_SETTING, ssTaskChipSettings()), 1,
                       kAdpcmASize, kAdpcmBSize) {}

bool GigandesDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "GIGANDES", driver_cpu::kZ80, driver_cpu::kNone, "YM2610");
  const int opnb_mix = ssBoardOptionOr(config, "opnb_mix", kOpnbMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", 0);
  const int adpcma_mix = ssBoardOptionOr(config, "adpcma_mix", 0);
  const int adpcmb_mix = ssBoardOptionOr(config, "adpcmb_mix", 0);

  // The images come first because the chip's Init is given their addresses and sizes; a failed
  // load returns before the Z80 is started or a chip added.
  if (!LoadImages(config, "adpcma", "adpcmb")) return false;
  StartZ80();

  chip_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), adpcm_a_.get(), adpcm_a_size_, adpcm_b_.get(), adpcm_b_size_);
  SetPlainLevels(opnb_mix, ssg_mix, fm_mix, adpcma_mix, adpcmb_mix);
  AddChips();
  return true;
}

bool GigandesDriver::FinishStart() {
  chip_->UploadAdpcmToRealChip(adpcm_a_.get(), adpcm_a_size_, adpcm_b_.get(), adpcm_b_size_, ssSoundTask::GetInstance());
  cpu_.Execute(kBootCycles);  // no first command on this board
  return true;
}

bool GigandesDriver::Play(int code) {
  // Only the low byte survives: 0x12A and 0x2A both give 0xA2, and the command byte tells them
  // apart.
  const int swapped = ((code & 0x0F) << 4) | ((code >> 4) & 0x0F);
  int command = kCommandLong;
  // The unsigned cast makes a negative code large, so it takes the long command without the
  // clearing.
  if (static_cast<unsigned>(code) < 0x100) {
    comm_->MasterWrite(0, 1);
    comm_->MasterWrite(0, 0);
    cpu_.Execute(kClearCycles);
    command = kCommandShort;
  }
  // Slot 1 goes first, so the code is in place when the command byte arrives.
  comm_->MasterWrite(swapped, 1);
  comm_->MasterWrite(command, 0);
  return true;
}

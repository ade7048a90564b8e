/*
 * Runs four variants of the Z80 and YM2610 boards from one class. The variant picks the chip
 * object when the driver is built, and the same test later picks how Open sets its levels, so the
 * two must agree. Open reads the title's options, loads the ADPCM images, starts the Z80 and then
 * readies the chip; FinishStart boots the program and makes the first mailbox write. After that
 * Play sends codes through the mailbox, and on the dual-68000 boards the program's own port writes
 * change the chip's gains.
 */
#include "drivers/taito/taito_driver.h"

#include <iterator>

#include "core/message_log.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/stereo2610.h"
#include "sound/fm/ym2610.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kSubtypes[] = {"dual68", "f2system", "bsystem", "xsystem"};  // variants 1-4
// Indexed directly by the variant, which starts at 1, so the empty first entry keeps the others in
// step.
constexpr const char* kTitles[] = {"", "TAITO DUAL68k", "TAITO F2-SYSTEM", "TAITO B-SYSTEM", "TAITO X-SYSTEM"};

constexpr int kOpnbMix = 256;
constexpr int kSsgMix = 214;

#define TAITO_Z80_CLOCK_OPTION {"z80_clock", 4000000, "Z80 clock"}
#define TAITO_F2_OPTIONS                                                                        \
  TAITO_Z80_CLOCK_OPTION, {"opnb_mix", kOpnbMix, "YM2610 mixing level"},                        \
      {"ssg_mix", kSsgMix, "YM2610(SSG) mixing level"}, {"fm_mix", 0, "YM2610(FM) mixing level"}, \
      {"adpcma_mix", 0, "YM2610(ADPCM-A) mixing level"}, {"adpcmb_mix", 0, "YM2610(ADPCM-B) mixing level"}

const ssDriverTypeRecord kRecords[] = {
    {"taito", "dual68", {"NINJA WARRIERS", "NIGHT STRIKER", "etc..."}, TAITO_OPNB_REGIONS, {TAITO_Z80_CLOCK_OPTION}},
    {"taito", "f2system", {"TAITO F2-SYSTEM"}, TAITO_OPNB_REGIONS, {TAITO_F2_OPTIONS}},
    {"taito", "bsystem", {"TAITO B-SYSTEM"}, TAITO_OPNB_REGIONS, {}},
    {"taito", "xsystem", {"TAITO X-SYSTEM"}, TAITO_OPNB_REGIONS, {TAITO_F2_OPTIONS}},
    {},
};

// The dual-68000 and B systems place the chip's two sides through a gain
// matrix; the F2 and X systems use the plain chip.
bool HasGainMatrix(int variant) { return variant == TaitoDriver::kDual68 || variant == TaitoDriver::kBSystem; }

ssYM2610* MakeChip(int variant) {
  if (HasGainMatrix(variant))
    return ssTaito2610_template<ssym2610_fmsyn>::Create(kBoardFmTimerA, kBoardFmTimerB, SS_ENGINE_SETTING, ssTaskChipSettings());
  return ssYM2610::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2610::kYM2610, SS_ENGINE_SETTING, ssTaskChipSettings());
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(TaitoDriver, "taito", kSubtypes, kRecords, 1);

TaitoDriver::TaitoDriver(int variant)
    : TaitoOpnbBoardOf(TaitoOpnbMap{}, MakeChip(variant), 0, kAdpcmASize, kAdpcmBSize), variant_(variant) {}

bool TaitoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "YM2610");
  // The clock falls back to the one the driver was built with, and the option is bounded by 1 and
  // kMaxCpuClock.
  SetCpuClock(static_cast<double>(
      ssBoundOption("z80_clock", ssBoardOptionOr(config, "z80_clock", static_cast<int>(GetCpuClock())), 1, kMaxCpuClock)));
  volume_multiple_ = ssBoardOptionOr(config, "volume_multiple", 1);
  const int opnb_mix = ssBoardOptionOr(config, "opnb_mix", kOpnbMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  // When the title gives no value, these three levels come from the sound task's settings, while
  // the two above fall back to constants.
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", settings.ym2610_volume_fm);
  const int adpcma_mix = ssBoardOptionOr(config, "adpcma_mix", settings.ym2610_volume_adpcma);
  const int adpcmb_mix = ssBoardOptionOr(config, "adpcmb_mix", settings.ym2610_volume_adpcmb);
  stereo_ = ssBoardOptionOr(config, "stereo", 1) != 0;

  // A failed load returns before the Z80 is started or any chip is added.
  if (!LoadImages(config, "adpcma", "adpcmb")) return false;
  StartZ80();

  InitChipSharingAdpcm();
  chip_->SetStereo(stereo_);
  if (HasGainMatrix(variant_)) {
    // Left to left and right to right until the program steers them; the
    // title's part levels are not applied on these boards.
    chip_->SetVolume(0, 0, 255);
    chip_->SetVolume(0, 1, 0);
    chip_->SetVolume(0, 2, 0);
    chip_->SetVolume(0, 3, 255);
    chip_->SetVolume(1, 0, ssg_mix);
  } else {
    SetPlainLevels(opnb_mix, ssg_mix, fm_mix, adpcma_mix, adpcmb_mix);
  }
  AddChips();
  return true;
}

bool TaitoDriver::FinishStart() {
  // The sound task calls this with the driver's lock held.
  UploadLoaded();
  // The program gets 1,000 cycles of start-up before the first mailbox write reaches it.
  cpu_.Execute(kBootCycles);
  comm_->MasterWrite(kFirstCode, 0);
  return true;
}

bool TaitoDriver::Play(int code) { return TaitoMailboxPlay(*this, *comm_, code); }

void TaitoDriver::WriteBoardAddress(uint16_t address, uint8_t data) {
  // The variant test limits the ports to the dual-68000 boards, and the address test keeps the
  // matrix entry below within 0-3.
  if (variant_ != kDual68 || address < kVolumePorts || address > kVolumePorts + 3) return;
  // The gain is the byte times the low 16 bits of the multiplier, taken as signed: 0x40 written to
  // 0xE402 with a multiplier of 2 sets entry 2 to 128.
  const int level = data * static_cast<int16_t>(volume_multiple_ & 0xFFFF);
  chip_->SetVolume(0, address - kVolumePorts, level);
}

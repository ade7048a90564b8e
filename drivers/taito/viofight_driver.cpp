/*
 * Runs two sound boards that share a Z80 and a YM2203, with the variant number deciding whether an
 * MSM6295 joins them. The constructor settles that by creating the PCM chip or leaving its pointer
 * null, and the later steps test the pointer instead of the variant. Open loads the regions,
 * installs the handlers, starts the chips and boots last. From then on the program reaches the
 * chips and the mailbox through two static handlers, which find the board through instance_.
 */
#include "drivers/taito/viofight_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kSubtypes[] = {"viofight", "masterw"};  // variants 0, 1
constexpr int kOpnMix = 256;
constexpr int kPcmMix = 160;

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "viofight",
     {"VIOLENCE FIGHT"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"pcm_mix", kPcmMix, "MSM6295 mixing level"}}},
    {"taito", "masterw", {"MASTER OF WEAPON"}, {{"code", "program code"}}, {{"opn_mix", kOpnMix, "YM2203 mixing level"}}},
    {},
};

constexpr const char* kTitles[] = {"VIOLENCE FIGHT", "MASTER OF WEAPON"};

}  // namespace

SS_BOARD_FACTORY_INDEXED(ViolenceFightDriver, "taito", kSubtypes, kRecords, 0);

ViolenceFightDriver::ViolenceFightDriver(int variant) : variant_(variant) {
  if (variant_ == kViofight) pcm_ = Own(new ssMSM6295());
}

bool ViolenceFightDriver::Open(ssIfDriverConfig* config) {
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm", pcm_ ? pcm_rom_ : nullptr, sizeof(pcm_rom_), false},  // Master of Weapon has no MSM6295
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "YM2203", pcm_ ? "MSM6295" : "");
  StartZ80(0x8FFF, 0xBFFF, &ViolenceFightDriver::HandlerRead, &ViolenceFightDriver::HandlerWrite);
  StartOpn(config, opn_mix, opn_mix);
  if (pcm_) {
    task.StartChip(pcm_, pcm_mix, kPcmRate, pcm_rom_, sizeof(pcm_rom_));
  }
  // The handlers use opn_ and comm_ without a null check, so both must exist before the program
  // runs.
  Boot();
  return true;
}

uint32_t ViolenceFightDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  ViolenceFightDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0x9000) return d.opn_->Read(0);
  if (a == 0xA001) return d.comm_->SlaveRead();
  if (a == 0xB000 && d.pcm_) return d.pcm_->ReadStatus();
  // Whatever no device answers comes from ram_, including bytes written to device addresses: after
  // a write of 3 to 0xA000, a read there gives 3.
  return d.ram_[a];
}

void ViolenceFightDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  ViolenceFightDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  d.ram_[a] = data;
  if (a == 0x9000 || a == 0x9001) d.opn_->Write(a & 1, data);
  else if (a == 0xA000) d.comm_->SlaveSelect(data);
  else if ((a == 0xB000 || a == 0xB001) && d.pcm_) d.pcm_->Write(0, data);
}

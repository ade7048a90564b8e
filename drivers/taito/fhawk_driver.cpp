/*
 * Sets up the shared YM2203 board for Fighting Hawk and decodes its device addresses. Open loads
 * the program before it starts the CPU and the chip, and boots last, when both are in place. The
 * two handlers share ram_ as backing store for addresses that belong to no device.
 */
#include "drivers/taito/fhawk_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kSubtypes[] = {"fhawk"};
constexpr int kOpnMix = 256;
constexpr int kSsgMix = 224;

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "fhawk",
     {"FIGHTING HAWK"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"ssg_mix", kSsgMix, "YM2203 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(FightingHawkDriver, "taito", kSubtypes, kRecords);

bool FightingHawkDriver::Open(ssIfDriverConfig* config) {
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  ssBoardDescribe(ssSoundTask::GetInstance().GetDriverInfo(), "FIGHTING HAWK", driver_cpu::kZ80, driver_cpu::kNone, "YM2203");
  StartZ80(0x9FFF, 0xFFFF, &FightingHawkDriver::HandlerRead, &FightingHawkDriver::HandlerWrite);
  // FM and SSG have separate options, with defaults of 256 and 224.
  StartOpn(config, ssBoardOptionOr(config, "opn_mix", kOpnMix), ssBoardOptionOr(config, "ssg_mix", kSsgMix));
  Boot();
  return true;
}

uint32_t FightingHawkDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0xE001) return instance_->comm_->SlaveRead();
  if (a == 0xF000) return instance_->opn_->Read(0);
  // ram_ is indexed by the full 16-bit address, with no base subtracted.
  return instance_->ram_[a];
}

void FightingHawkDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  // Stored even for device addresses, so a read of 0xF001, which the read handler does not pass to
  // the chip, returns the last data byte written there.
  instance_->ram_[a] = data;
  if (a == 0xE000) instance_->comm_->SlaveSelect(data);
  else if (a == 0xF000 || a == 0xF001) instance_->opn_->Write(a & 1, data);
}

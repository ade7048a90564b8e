/*
 * Boots the game's program on the shared request board and connects its single PSG to the Z80 bus.
 * Open sets up the board first and boots only if that succeeded.
 */
#include "drivers/taito/emeraldhall_driver.h"

#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kSubtypes[] = {"emeraldhall"};

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "emeraldhall",
     {"EmeraldHall"},
     {{"code", "program code"}},
     {{"ssg_mix", EmeraldHallDriver::kSsgMix, "YM2149 mixing level"}}},
    {},
};

constexpr uint16_t kPsgSelect = 0xD200;
constexpr uint16_t kPsgData = 0xD201;

}  // namespace

SS_BOARD_FACTORY(EmeraldHallDriver, "taito", kSubtypes, kRecords);

bool EmeraldHallDriver::Open(ssIfDriverConfig* config) {
  if (!OpenRequestBoard(config, "EmeraldHall", "YM2149", 0xFFFF, kPsgSelect, kPsgData)) return false;
  BootRequestBoard();
  return true;
}

uint32_t EmeraldHallDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  // The data port is the one readable address; others give 0xFF.
  return (address & 0xFFFF) == kPsgData ? instance_->psg_[0]->Read() : 0xFF;
}

void EmeraldHallDriver::WriteHandler(uint32_t address, uint32_t value) {
  // Bit 0 separates register select at 0xD200 from data at 0xD201.
  if (instance_) instance_->psg_[0]->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}

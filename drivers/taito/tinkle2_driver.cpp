/*
 * Boots the patched game program and joins its bus accesses to two YM2149s; OpenRequestBoard loads
 * the program and BootRequestBoard starts it, so the patches have to be made between the two.
 */
#include "drivers/taito/tinkle2_driver.h"

#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kSubtypes[] = {"tinkle2"};

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "tinkle2",
     {"Tinkle Tinkle"},
     {{"code", "program code"}},
     {{"ssg_mix", Tinkle2Driver::kSsgMix, "YM2149 mixing level"}}},
    {},
};

constexpr uint16_t kPsgBase[2] = {0xA000, 0xB000};
// A byte cleared and two routines turned into a RET.
constexpr uint16_t kClearAt = 0x013E;
constexpr uint16_t kReturnAt[] = {0x02A7, 0x02BF};
constexpr uint8_t kRet = 0xC9;

}  // namespace

SS_BOARD_FACTORY(Tinkle2Driver, "taito", kSubtypes, kRecords);

bool Tinkle2Driver::Open(ssIfDriverConfig* config) {
  if (!OpenRequestBoard(config, "Tinkle2", "YM2149x2", 0x9FFF, 0xA000, 0xDFFF)) return false;
  program_[kClearAt] = 0x00;
  for (uint16_t at : kReturnAt) program_[at] = kRet;
  BootRequestBoard();
  return true;
}

// Masking with 0xFFFE drops the register bit, so 0xB001 matches 0xB000 and gives chip 1.
ssAY8910* Tinkle2Driver::PsgAt(uint32_t address) const {
  for (int n = 0; n < 2; ++n)
    if ((address & 0xFFFE) == kPsgBase[n]) return psg_[n].get();
  return nullptr;
}

uint32_t Tinkle2Driver::ReadHandler(uint32_t address) {
  // Only an odd address reads a chip; an even one gives 0xFF without touching it.
  if (!instance_ || !(address & 1)) return 0xFF;
  ssAY8910* psg = instance_->PsgAt(address);
  return psg ? psg->Read() : 0xFF;
}

void Tinkle2Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  if (ssAY8910* psg = instance_->PsgAt(address)) psg->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}

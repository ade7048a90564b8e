// Violence Fight (a YM2203 and an MSM6295) and Master of Weapon (the YM2203
// alone): a Z80 at 4 MHz, the YM2203 at 3 MHz, and the mailbox at
// 0xA000/0xA001 without an arrival NMI.
#pragma once
#include <cstdint>

#include "drivers/taito/taito_opn.h"

class ssDriverRegistry;
class ssMSM6295;

class ViolenceFightDriver : public TaitoOpnBoard {
 public:
  enum Variant : int { kViofight = 0, kMasterw = 1 };
  static constexpr int kPcmSize = 0x80000;
  static constexpr uint32_t kPcmRate = 8000;

  SS_BOARD_FACTORY_DECL;
  static ViolenceFightDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;

  // Z80 handlers of 0x9000-0xBFFF.
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  ssMSM6295* GetPcm() const { return pcm_; }

 private:
  explicit ViolenceFightDriver(int variant);
  static inline ViolenceFightDriver* instance_ = nullptr;

  int variant_;
  ssMSM6295* pcm_ = nullptr;
  uint8_t pcm_rom_[kPcmSize] = {};
};

// Fighting Hawk: a Z80 at 4 MHz with one YM2203 at 3 MHz; the mailbox at
// 0xE000/0xE001 without an arrival NMI.
#pragma once
#include <cstdint>

#include "drivers/taito/taito_opn.h"

class ssDriverRegistry;

class FightingHawkDriver : public TaitoOpnBoard {
 public:
  SS_BOARD_FACTORY_DECL;
  static FightingHawkDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;

  // Z80 handlers of 0xE000-0xFFFF.
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

 private:
  FightingHawkDriver() = default;
  static inline FightingHawkDriver* instance_ = nullptr;
};

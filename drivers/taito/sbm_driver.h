// Sonic Blast Man: a B-system-like Z80 sound board with a YM2610B at 8 MHz
// whose two ADPCM units read one 3 MB ROM.
#pragma once
#include <cstdint>

#include "drivers/taito/taito_opnb.h"

class ssDriverRegistry;

class SBMDriver : public TaitoOpnbBoardOf<SBMDriver> {
 public:
  static constexpr uint32_t kAdpcmSize = 0x300000;
  static constexpr int kBootCycles = 1000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;

 private:
  SBMDriver();
};

// The Taito FX-1A sound board: a Z80 at 4 MHz with a YM2610B at 8 MHz (six
// FM channels), the mailbox in its status-echo form, and a 16-bit code
// passed as two bytes, the low one in slot 0 and the high one in slot 1.
#pragma once
#include <cstdint>

#include "drivers/taito/taito_opnb.h"

class ssDriverRegistry;

class TaitoFX1ADriver : public TaitoOpnbBoardOf<TaitoFX1ADriver> {
 public:
  static constexpr uint32_t kAdpcmASize = 0x400000;
  static constexpr uint32_t kAdpcmBSize = 0x100000;
  static constexpr int kBootCycles = 10000;  // before each first command

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  bool Play(int code) override;

 private:
  TaitoFX1ADriver();
};

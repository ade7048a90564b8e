// Gigandes and Balloon Brothers (East Technology): a Z80 at 4 MHz with a
// YM2610 at 8 MHz and the Taito sound-communication mailbox in its
// status-echo form. A code travels as a command byte in slot 0 and the
// code's low byte, nibbles swapped, in slot 1; below 0x100 both slots are
// first cleared and the program given a moment to take the zeros.
#pragma once
#include <cstdint>

#include "drivers/taito/taito_opnb.h"

class ssDriverRegistry;

class GigandesDriver : public TaitoOpnbBoardOf<GigandesDriver> {
 public:
  static constexpr uint32_t kAdpcmASize = 0x300000;
  static constexpr uint32_t kAdpcmBSize = 0x100000;
  static constexpr int kBootCycles = 1000;
  static constexpr int kClearCycles = 10000;  // between the zeros and the code
  static constexpr int kCommandShort = 1;     // a code below 0x100
  static constexpr int kCommandLong = 0x10;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  bool Play(int code) override;

 private:
  GigandesDriver();
};

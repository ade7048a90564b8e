// The register numbers of the OPN family's common map (part 1; the FM
// registers stand at the same places in part 2).
#pragma once

namespace opn_reg {
enum : int {
  kTimerAHigh = 0x24,
  kTimerALow = 0x25,
  kTimerB = 0x26,
  kMode = 0x27,
  kKey = 0x28,
  kPrescaler6 = 0x2D,  // the prescaler selections: FM divider 6, 3, 2
  kPrescaler3 = 0x2E,
  kPrescaler2 = 0x2F,
  kTotalLevel = 0x40,
  kFNumber = 0xA0,
  kFNumberHigh = 0xA4,
  kAlgorithm = 0xB0,
  kPan = 0xB4,
};
}  // namespace opn_reg

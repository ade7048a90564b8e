// YM3812 (OPL2) chip class: the YM3526 with four selectable waveforms, an
// output side and a selectable module of the real-chip stream. Used as the
// YM3526 (see ssOPLChip).
#pragma once

#include <cstdint>

#include "sound/fm/opl_chip.h"

class ssYM3812 : public ssOPLChip {
 public:
  static constexpr int kChannels = 14;

  // side: 4 or 0x200 left, 8 or 0x400 right, anything else both sides.
  ssYM3812(int timer_a_id, int timer_b_id, int side);

  // real_chip: stream module n - 1 for n >= 1, 0 none. Direct devices
  // YM3812, YM3526 at the clock, then YMF262 at four times the clock.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, int real_chip);
};

// YM3526 (OPL) chip class. Drivers construct it with their timer ids, call
// Init, add it to the mixer, set the interrupt target, write the ports from
// the emulated sound processor and forward the expiries of timer A and B to
// OnTimerA and OnTimerB (see ssOPLChip).
#pragma once

#include <cstdint>

#include "sound/fm/opl_chip.h"

class ssYM3526 : public ssOPLChip {
 public:
  static constexpr int kChannels = 14;

  // Mono to both sides.
  ssYM3526(int timer_a_id, int timer_b_id);

  // Binds real hardware (stream module 0; direct devices YM3526, Y8950,
  // YM3812 at the clock, then YMF262 at four times the clock), makes the
  // core and the channel view. False when the core cannot be made.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate);
};

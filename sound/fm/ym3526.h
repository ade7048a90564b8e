// YM3526 (OPL) and YM3812 (OPL2) chip classes. Drivers construct them with
// their timer ids, call Init, add them to the mixer, set the interrupt
// target, write the ports from the emulated sound processor and forward the
// expiries of timer A and B to OnTimerA and OnTimerB (see ssOPLChip).
#pragma once

#include <cstdint>

#include "sound/fm/opl_chip.h"

class ssYM3526 : public ssOPLChip {
 public:
  static constexpr int kChannels = 14;

  ssYM3526(int timer_a_id, int timer_b_id);

  // Binds real hardware (stream module 0; direct devices YM3526, Y8950,
  // YM3812 at the clock, then YMF262 at four times the clock), makes the
  // core and the channel view. False when the core cannot be made.
  bool Init(uint32_t clock);
};

class ssYM3812 : public ssOPLChip {
 public:
  static constexpr int kChannels = 14;

  // side: 4 or 0x200 left, 8 or 0x400 right, anything else both sides.
  ssYM3812(int timer_a_id, int timer_b_id, int side);

  // real_chip: stream module n - 1 for n >= 1, 0 none. Direct devices
  // YM3812, YM3526 at the clock, then YMF262 at four times the clock.
  bool Init(uint32_t clock, int real_chip);
};

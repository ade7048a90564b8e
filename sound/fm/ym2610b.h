// YM2610B: the YM2610 with all six FM channels (channel slots 0-2 of both
// parts), as Taito boards use it. One class with the fmsyn engine built in
// (FM::OPNB and the inner SSG); drivers construct it directly. Its engine
// registry is its own: one YM2610B engine at a time, whatever the YM2610s
// hold.
//
// Channel order (mute bits, GetChannelInfo): FM 1-6, SSG A-C, ADPCM-A 1-6,
// ADPCM-B.
#pragma once

#include <cstdint>

#include "sound/fm/ym2610.h"

class ssYM2610B : public ssym2610_fmsyn {
 public:
  // real_chip: nonzero lets the chip mirror to the ROMEO/GIMIC stream.
  // settings: the engine's volumes and interpolation, the SSG's engine.
  ssYM2610B(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings);

  // Offset added to carrier total levels sent to real hardware (the
  // setting `romeo_ym2608_gain_fm`); ignored on a full YM2608 module.
  void SetRealChipFmGain(int offset);
  int GetRealChipFmGain() const { return RealGain(); }
  // No CSM key-on reaches this engine.
  void TimerAOverflow() override {}
};

/*
 * Sets up the six-channel variant on the shared fmsyn adaptor and filters the level offset meant
 * for real hardware.
 */
#include "sound/fm/ym2610b.h"

ssYM2610B::ssYM2610B(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings)
    : ssym2610_fmsyn(timer_a_id, timer_b_id, true, real_chip ? 1 : 0, settings) {
  chip_name_ = "YM2610B";
  ssg_->SetDisplayName("YM2610B SSG");
}

void ssYM2610B::SetRealChipFmGain(int offset) {
  if (!RealChip().IsFullOpnaModule()) SetRealGain(offset);
}

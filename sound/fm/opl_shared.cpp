/*
 * Supplies the timer pair, operator maps, key rule and note table used by the OPL front ends. The
 * core drives the timers through Arm and OnIrq, and Release ends their life. The map functions
 * translate between channels, rhythm voices and level registers of a single bank, so a mute change
 * or a level write finds the right records.
 */
#include "sound/fm/opl_shared.h"

#include <algorithm>
#include <cmath>

#include "core/sound_chip.h"
#include "drivers/base/sound_driver.h"

ssOplTimers::ssOplTimers(int timer_a_id, int timer_b_id)
    : a_(std::make_unique<ssTimer>(timer_a_id)), b_(std::make_unique<ssTimer>(timer_b_id)) {
  for (auto [t, period] : {std::pair{a_.get(), kInitialPeriodA}, std::pair{b_.get(), kInitialPeriodB}}) {
    t->period = period;
    t->due = t->current + period;
    t->enabled = true;
  }
}

void ssOplTimers::Arm(int timer, double period) {
  ssTimer* t = (timer & 1) ? b_.get() : a_.get();
  // After Release both pointers are null, and a late call from the core ends here.
  if (!t) return;
  if (period != 0.0) {
    t->enabled = true;
    t->period = period;
    t->due = t->current + period;
  } else {
    t->enabled = false;
  }
}

void ssOplTimers::OnIrq(int state) {
  if (state == 0 && target_) target_->OnTimer(id_);
}

void ssOplTimers::Release() {
  a_.reset();
  b_.reset();
}

int opl_rhythm_voice(int low) {
  switch (low) {
    case 0x10: case 0x13: return kOplBD;
    case 0x11: return kOplHH;
    case 0x14: return kOplSD;
    case 0x12: return kOplTOM;
    case 0x15: return kOplTC;
    default: return -1;
  }
}

OplFollowers opl_followers(int channel) {
  switch (channel) {
    case 6: return {1, {kOplBD, 0}};
    case 7: return {2, {kOplSD, kOplHH}};
    case 8: return {2, {kOplTOM, kOplTC}};
    default: return {0, {0, 0}};
  }
}

OplLevelRegs opl_channel_levels(int channel) {
  // Channels come in groups of three, eight registers apart, with the carrier three above the
  // modulator. Channel 4 gives 0x49 and 0x4C.
  const int first = 0x40 + (channel / 3) * 8 + channel % 3;
  return {2, {uint8_t(first), uint8_t(first + 3)}};
}

OplLevelRegs opl_rhythm_levels(int voice) {
  static constexpr OplLevelRegs kVoices[5] = {{2, {0x50, 0x53}}, {1, {0x54, 0}}, {1, {0x52, 0}}, {1, {0x55, 0}}, {1, {0x51, 0}}};
  return voice >= 0 && voice < kOplRhythmVoices ? kVoices[voice] : OplLevelRegs{0, {0, 0}};
}

void opl_set_record_key(ssChannelInfo& info, bool on) {
  // The low seven status bits are non-zero while keyed, so rewriting the key register to bend a
  // held note does not retrigger it.
  if (!on) info.KeyOff();
  else if ((info.status & 0x7F) == 0) info.KeyOn();
}

void opl_build_note_table(uint8_t* notes, uint32_t clock, double divider) {
  for (int block = 0; block < 8; ++block)
    for (int f = 0; f < 1024; ++f) {
      const double hz = double(clock) * f / divider * std::pow(2.0, block - 1) / 524288.0;
      double note = 0;
      // Adding 0.5 before truncating rounds to the nearest semitone. At 3579545 Hz with divider
      // 72, block 4 and F-number 580 give about 439.99 Hz, so note 57.
      if (f > 0 && hz > 0) note = std::trunc(12.0 * std::log2(hz / 440.0) + 57.0 + 0.5);
      notes[block * 1024 + f] = uint8_t(std::clamp(note, 0.0, 127.0));
    }
}

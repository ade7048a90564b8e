// Pulse channels: an 11-bit timer clocked every second processor cycle steps
// an 8-step duty sequence. In 21.11 phase units one timer period is
// (period + 1) x 2048 and the phase gains 64 per cycle, so 128 timer periods
// (sub-steps) make one duty step of 2 x (period + 1) cycles.
#include "players/nesgb/apu/channels.h"

namespace nesapu {

namespace {

constexpr uint8_t kSubStepsPerDutyStep = 128;

// The sweep unit mutes a period whose upward sweep would not fit, whether it
// is enabled or not.
bool silenced(const Pulse& p) {
  if (!p.enable || p.length == 0) return true;
  if (!p.sweep.negate && p.period > sweep_limits[p.sweep.shift]) return true;
  return p.period < 8 || p.period > 0x7FF;
}

int32_t duty_level(const Pulse& p) {
  if (!duty_rows[p.duty_row][p.duty_position]) return 0;
  const int32_t volume = p.envelope.constant ? p.envelope.constant_volume : p.envelope.decay;
  return volume * 2 * 1024;
}

}  // namespace

int32_t render_pulse(Pulse& p, bool muted) {
  clock_frame(p);
  if (silenced(p)) return 0;
  p.phase += p.step * 64;
  p.level = duty_level(p);
  const uint32_t span = (p.period + 1) << kFractionBits;
  int32_t sum = 0;
  int32_t n = 0;
  while (p.phase >= span) {
    p.phase -= span;
    sum += p.level;
    ++n;
    if (++p.sub_step == kSubStepsPerDutyStep) {
      p.sub_step = 0;
      p.duty_position = (p.duty_position + 1) & 7;
      p.level = duty_level(p);
    }
  }
  return muted ? 0 : (p.level + sum) / (n + 1);
}

}  // namespace nesapu

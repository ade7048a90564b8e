// Triangle: a 32-step sequence (rising 0-15, falling 15-0), one step per
// (period + 1) processor cycles, gated by the length and linear counters.
// The countdown loses 64 per cycle and each latched period of it is one of the
// 64 sub-steps of a sequence step.
#include "players/nesgb/apu/channels.h"

namespace nesapu {

namespace {

constexpr uint8_t kSubStepsPerSequenceStep = 64;
// Periods 0-2 are far above hearing: the output holds the middle level.
constexpr uint32_t kShortestLatchedPeriod = 4;
constexpr int32_t kMiddleLevel = 0x4000;

bool gated_on(const Triangle& t) {
  const uint32_t counter = t.control_copy ? t.linear_reload : t.linear_counter;
  return t.enable && t.length != 0 && counter != 0;
}

}  // namespace

int32_t triangle_level(uint32_t sequence) {
  uint32_t v = sequence & 15;
  if (sequence & 16) v ^= 15;
  return static_cast<int32_t>(v) * 2048;
}

int32_t render_triangle(Triangle& t, bool muted) {
  clock_frame(t);
  t.level = triangle_level(t.sequence);
  int32_t sum = 0;
  int32_t n = 0;
  if (gated_on(t)) {
    if (t.latched_period < kShortestLatchedPeriod) {
      t.latched_period = t.period + 1;
      t.level = kMiddleLevel;
    } else {
      const uint32_t phase = t.step * 64 + t.phase_fraction;
      t.countdown -= static_cast<int32_t>(phase >> kFractionBits);
      t.phase_fraction = phase & 0x7FF;
      while (t.countdown < 0) {
        t.countdown += static_cast<int32_t>(t.latched_period);
        ++t.sub_step;
        sum += t.level;
        ++n;
        if (t.sub_step == kSubStepsPerSequenceStep) {
          t.sub_step = 0;
          ++t.sequence;
          t.latched_period = t.period + 1;
          t.level = triangle_level(t.sequence);
        }
      }
    }
  }
  if (muted) return 0;
  const uint32_t average = static_cast<uint32_t>((t.level + sum) / (n + 1));
  return static_cast<int32_t>(average * uint32_t(apu.dac_gain) / uint32_t(kFullDacGain));
}

}  // namespace nesapu

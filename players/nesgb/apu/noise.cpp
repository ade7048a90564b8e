// Noise: a 16-bit shift register stepped every 2 x period processor cycles
// (the period table holds half the published NTSC values); each step is 16
// sub-steps of period / 8 cycles. Short mode feeds back from bit 6.
#include "players/nesgb/apu/channels.h"

namespace nesapu {

namespace {

constexpr uint8_t kSubStepsPerShift = 16;

int32_t noise_level(const Noise& n) {
  const int32_t volume = n.envelope.constant ? n.envelope.constant_volume : n.envelope.decay;
  const int32_t scale = apu.model == NSF_APU_CLONE ? 2048 : 1024;
  return (n.shift_register & 1) * volume * scale;
}

void shift(Noise& n) {
  const uint32_t r = n.shift_register >> 1;
  const uint32_t tap = n.short_mode ? (r >> 6) : (r >> 1);
  n.shift_register = static_cast<uint16_t>(r | (((r ^ tap) & 1) << 15));
}

}  // namespace

int32_t render_noise(Noise& n, bool muted) {
  clock_frame(n);
  if (!n.enable || n.length == 0 || n.period == 0) return 0;
  n.level = noise_level(n);
  n.phase += n.step * 16;
  const uint32_t span = n.period * 4096;
  int32_t sum = 0;
  int32_t count = 0;
  for (;;) {
    sum += n.level;
    ++count;
    if (n.phase < span) break;
    n.phase -= span;
    if (++n.sub_step == kSubStepsPerShift) {
      n.sub_step = 0;
      shift(n);
      n.level = noise_level(n);
    }
  }
  if (muted) return 0;
  const uint32_t average = static_cast<uint32_t>(sum / count);
  return static_cast<int32_t>(average * uint32_t(apu.dac_gain) / uint32_t(kFullDacGain));
}

}  // namespace nesapu

/*
 * Creates the YM2610 variant for the chosen engine, and splits a YM2610's stereo output into two
 * separately placed stereo outputs. Render lets the inner chip draw straight into the caller's
 * buffers, then rescales them in place using the levels from SetOutputLevel.
 */
#include "sound/fm/stereo2610.h"

#include "sound/fm/ym2610_fmx.h"

template <class E>
ssYM2610* ssTaito2610_template<E>::Create(int timer_a_id, int timer_b_id, int engine,
                                          const ssChipSettings& settings) {
  // The choice rests on the argument and settings alone; E plays no part in it.
  if (engine == SS_ENGINE_SETTING) engine = settings.ym2610_type;
  if (engine == SS_ENGINE_FMX) return new ssTaito2610_template<ssym2610_fmx>(timer_a_id, timer_b_id, settings);
  return new ssTaito2610_template<ssym2610_fmsyn>(timer_a_id, timer_b_id, settings);
}

template class ssTaito2610_template<ssym2610_fmsyn>;
template class ssTaito2610_template<ssym2610_fmx>;

ssStereo2610::ssStereo2610(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
    : chip_(ssYM2610::Create(timer_a_id, timer_b_id, ssYM2610::kYM2610, SS_ENGINE_SETTING, settings)) {}

void ssStereo2610::SetOutputLevel(int index, int level) {
  // The mask wraps rather than clamps: 32 becomes 0.
  if (index >= 0 && index <= 2) levels_[index] = level & 31;
}

void ssStereo2610::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  // The inner chip's output 0 lands in our output 0; its SSG output (the
  // fmsyn engine's, when there is one) in our output 2.
  void* inner[2] = {outputs[0], output_count > 2 ? outputs[2] : nullptr};
  const unsigned inner_count = chip_->GetOutputCount() > 1 && inner[1] ? 2 : 1;
  chip_->Render(inner, frames, inner_count);
  auto* left_side = static_cast<int32_t*>(outputs[0]);
  auto* right_side = output_count > 1 ? static_cast<int32_t*>(outputs[1]) : nullptr;
  const int64_t l0 = levels_[0], l1 = levels_[1], l2 = levels_[2], l3 = levels_[3];
  for (unsigned i = 0; i < frames; ++i) {
    // Both samples are read before output 0, which is also the source, is overwritten. The 64-bit
    // products cannot overflow, and level 31 returns the sample unchanged.
    const int64_t l = left_side[2 * i], r = left_side[2 * i + 1];
    if (right_side) {
      right_side[2 * i] = int32_t(r * l1 / kFullLevel);
      right_side[2 * i + 1] = int32_t(r * l0 / kFullLevel);
    }
    left_side[2 * i + 1] = int32_t(l * l3 / kFullLevel);
    left_side[2 * i] = int32_t(l * l2 / kFullLevel);
  }
}

/*
 * Runs a block of chip output through a cascade of low-pass sections, one sample at a time. Init
 * has to supply the coefficients first; Apply then picks the buffer layout from the stored format
 * and passes samples through Filter with the state of their side. Only a successful design in Init
 * clears that state, so it carries over from one Apply call to the next.
 */
#include "sound/chips/lowpass.h"

#include <algorithm>
#include <cmath>

#include "core/sound_chip.h"

namespace {
inline int16_t saturate16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
}  // namespace

void ssLowPassFilter::Init(uint16_t format, int sample_rate, int sections, int cutoff_hz) {
  format_ = format;
  rate_ = sample_rate;
  // The cap keeps the design within the arrays of kMaxSections entries: a request for 20 sections
  // stores 16.
  sections_ = sections > kMaxSections ? kMaxSections : sections;
  if (sections <= 0 || cutoff_hz <= 0 || sample_rate <= 0) {
    // The kept coefficients run for at most the stored section count.
    active_ = std::clamp(sections_, 0, active_);
    return;
  }
  active_ = ssDesignLowPass(sample_rate, cutoff_hz, sections_, coef_);
  std::fill(std::begin(left_), std::end(left_), ssLowPassState{});
  std::fill(std::begin(right_), std::end(right_), ssLowPassState{});
  enabled_ = true;
}

int32_t ssLowPassFilter::Filter(ssLowPassState* state, int32_t x) {
  if (active_ == 0) return x;
  // Adding 0.5 before the floor rounds to nearest with halves upward: 2.5 gives 3, -2.5 gives -2.
  // The clamp must precede the cast, since converting a double outside the int32_t range is
  // undefined.
  const double y = std::floor(ssRunLowPass(coef_, state, active_, x) + 0.5);
  return static_cast<int32_t>(std::clamp(y, -2147483648.0, 2147483647.0));
}

void ssLowPassFilter::Apply(void** buffers, unsigned frames) {
  if (!enabled_ || !buffers) return;
  switch (format_) {
    case SS_OUTPUT_STEREO16: {
      auto* p = static_cast<int16_t*>(buffers[0]);
      if (!p) return;
      for (unsigned i = 0; i < frames; ++i) {
        p[2 * i] = saturate16(FilterLeft(p[2 * i]));
        p[2 * i + 1] = saturate16(FilterRight(p[2 * i + 1]));
      }
      break;
    }
    case SS_OUTPUT_MONO16_LEFT:
    case SS_OUTPUT_MONO16_RIGHT: {
      auto* l = static_cast<int16_t*>(buffers[0]);
      auto* r = static_cast<int16_t*>(buffers[1]);
      for (unsigned i = 0; i < frames; ++i) {
        // Either side may be null: it is skipped and its state stays put while the other side is
        // still filtered.
        if (l) l[i] = saturate16(FilterLeft(l[i]));
        if (r) r[i] = saturate16(FilterRight(r[i]));
      }
      break;
    }
    case SS_OUTPUT_STEREO32: {
      auto* p = static_cast<int32_t*>(buffers[0]);
      if (!p) return;
      for (unsigned i = 0; i < frames; ++i) {
        p[2 * i] = FilterLeft(p[2 * i]);
        p[2 * i + 1] = FilterRight(p[2 * i + 1]);
      }
      break;
    }
    case SS_OUTPUT_MONO32_LEFT:
    case SS_OUTPUT_MONO32_RIGHT: {
      auto* l = static_cast<int32_t*>(buffers[0]);
      auto* r = static_cast<int32_t*>(buffers[1]);
      for (unsigned i = 0; i < frames; ++i) {
        if (l) l[i] = FilterLeft(l[i]);
        if (r) r[i] = FilterRight(r[i]);
      }
      break;
    }
    default:
      break;
  }
}

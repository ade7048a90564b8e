#include "sound/chips/lowpass.h"

#include <cmath>
#include <cstring>

#include "core/sound_chip.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

int32_t scaled(double v) { return static_cast<int32_t>(std::trunc(v * 1024.0)); }
}  // namespace

void ssLowPassFilter::Init(uint16_t format, int sample_rate, int sections, int cutoff_hz) {
  format_ = format;
  rate_ = sample_rate;
  sections_ = sections > kMaxSections ? kMaxSections : sections;
  if (sections <= 0 || cutoff_hz <= 0 || sample_rate <= 0) return;

  // Bilinear-transform sections of a Butterworth low-pass of order 2N whose
  // pole pairs lie at the angles (2i + 1) pi / 4N.
  const int fc = cutoff_hz < sample_rate / 2 ? cutoff_hz : sample_rate / 2;
  const double k = std::tan(fc * kPi / sample_rate);
  const double k2 = k * k;
  for (int i = 0; i < sections_; ++i) {
    const double e = 2.0 * k * std::cos((2 * i + 1) * kPi * 0.25 / sections_);
    const double g = 1.0 / (e + 1.0 + k2);
    coef_[i].a1 = scaled(g * (k2 - 1.0) * -2.0);
    coef_[i].a2 = scaled(-(1.0 - e + k2) * g);
    coef_[i].b0 = scaled(g * k2);
    coef_[i].b1 = scaled(g * 2.0 * k2);
  }
  std::memset(left_, 0, sizeof(left_));
  std::memset(right_, 0, sizeof(right_));
  enabled_ = true;
}

// Products are formed in 64 bits: a low cutoff lifts the intermediate values
// of the recursive part far above the sample range.
int32_t ssLowPassFilter::Filter(State* state, int32_t x) {
  int64_t v = x;
  for (int i = 0; i < sections_; ++i) {
    State& s = state[i];
    const Coefficients& c = coef_[i];
    const int64_t w = v + (s.w1 * c.a1 + s.w2 * c.a2) / 1024;
    const int64_t y = (s.w1 * c.b1 + (w + s.w2) * c.b0) / 1024;
    s.w2 = s.w1;
    s.w1 = w;
    v = y;
  }
  return static_cast<int32_t>(v);
}

void ssLowPassFilter::Apply(void** buffers, unsigned frames) {
  if (!enabled_ || !buffers) return;
  switch (format_) {
    case SS_OUTPUT_STEREO16: {
      auto* p = static_cast<int16_t*>(buffers[0]);
      if (!p) return;
      for (unsigned i = 0; i < frames; ++i) {
        p[2 * i] = static_cast<int16_t>(FilterLeft(p[2 * i]));
        p[2 * i + 1] = static_cast<int16_t>(FilterRight(p[2 * i + 1]));
      }
      break;
    }
    case SS_OUTPUT_MONO16_LEFT:
    case SS_OUTPUT_MONO16_RIGHT: {
      auto* l = static_cast<int16_t*>(buffers[0]);
      auto* r = static_cast<int16_t*>(buffers[1]);
      for (unsigned i = 0; i < frames; ++i) {
        if (l) l[i] = static_cast<int16_t>(FilterLeft(l[i]));
        if (r) r[i] = static_cast<int16_t>(FilterRight(r[i]));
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

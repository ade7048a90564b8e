// Optional Butterworth low-pass filter that a driver puts on one chip's
// output: a cascade of up to 16 second-order sections in 10-bit fixed point
// with separate left and right state, filtering the chip's buffers in place
// in the layout of the chip's output format.
#pragma once

#include <cstdint>

class ssLowPassFilter {
 public:
  static constexpr int kMaxSections = 16;
  struct Coefficients {
    int32_t a1, a2;  // feedback, scaled by 1024
    int32_t b0, b1;  // feed-forward (b0 also serves as b2), scaled by 1024
  };

  ssLowPassFilter() = default;

  // Stores format, rate and section count; with a positive section count and
  // cutoff (and a positive rate) designs the filter, clears the state and
  // enables it. Otherwise coefficients, state and the enabled flag stay.
  void Init(uint16_t format, int sample_rate, int sections, int cutoff_hz);
  // Filters `frames` frames in place in the stored format's layout; nothing
  // while disabled or for formats without a layout here.
  void Apply(void** buffers, unsigned frames);
  int32_t FilterLeft(int32_t sample) { return Filter(left_, sample); }
  int32_t FilterRight(int32_t sample) { return Filter(right_, sample); }

  bool IsEnabled() const { return enabled_; }
  uint16_t GetFormat() const { return format_; }
  int GetSectionCount() const { return sections_; }
  const Coefficients& GetCoefficients(int section) const { return coef_[section]; }

 private:
  struct State {
    int64_t w1, w2;
  };
  int32_t Filter(State* state, int32_t x);

  bool enabled_ = false;
  uint16_t format_ = 0;
  int rate_ = 0;
  int sections_ = 0;
  Coefficients coef_[kMaxSections] = {};
  State left_[kMaxSections] = {};
  State right_[kMaxSections] = {};
};

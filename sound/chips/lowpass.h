// Optional Butterworth low-pass filter that a driver puts on one chip's
// output: a cascade of up to 16 second-order sections (core/lowpass.h) with
// separate left and right state, filtering the chip's buffers in place in
// the layout of the chip's output format. A corner at or above half the
// rate passes the signal unchanged.
#pragma once

#include <cstdint>

#include "core/lowpass.h"

class ssLowPassFilter {
 public:
  static constexpr int kMaxSections = 16;

  ssLowPassFilter() = default;

  // Stores format, rate and section count; with a positive section count and
  // cutoff (and a positive rate) designs the filter, clears the state and
  // enables it. Otherwise coefficients, state and the enabled flag stay.
  void Init(uint16_t format, int sample_rate, int sections, int cutoff_hz);
  // Filters `frames` frames in place in the stored format's layout; nothing
  // while disabled or for formats without a layout here. Results beyond the
  // sample width saturate.
  void Apply(void** buffers, unsigned frames);
  int32_t FilterLeft(int32_t sample) { return Filter(left_, sample); }
  int32_t FilterRight(int32_t sample) { return Filter(right_, sample); }

  bool IsEnabled() const { return enabled_; }
  uint16_t GetFormat() const { return format_; }
  int GetSectionCount() const { return sections_; }
  // Sections that filter: 0 for a corner at or above half the rate.
  int GetActiveSections() const { return active_; }
  const ssLowPassSection& GetCoefficients(int section) const { return coef_[section]; }

 private:
  int32_t Filter(ssLowPassState* state, int32_t x);

  bool enabled_ = false;
  uint16_t format_ = 0;
  int rate_ = 0;
  int sections_ = 0;
  int active_ = 0;
  ssLowPassSection coef_[kMaxSections] = {};
  ssLowPassState left_[kMaxSections] = {};
  ssLowPassState right_[kMaxSections] = {};
};

/*
 * Converts a stream between sample rates by weighting a channel's last 16 input samples with a
 * windowed sinc. Creation tabulates the kernel once, so an output sample needs only table lookups
 * with linear interpolation. Pushes fill one ring per channel; output reads them at a fractional
 * position that the channels share and channel 0 advances. The caller must push the input samples
 * due before each output, because the position's whole part consumes nothing.
 */
#include "sound/chips/resampler.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBeta = 8.6;
constexpr double kWindowAtCentre = 750.0444760135755;  // I0 series at x = 0
constexpr double kCutoff = 0.95;

bool valid_channel(const ssResampler* r, int channel) {
  return r && channel >= 0 && channel < r->channels;
}

}  // namespace

double resampler_kernel(double x, double c) {
  const double u = x * 0.5 * 0.125 + 0.5;
  if (u < 0.0 || u > 1.0) return 0.0;
  const double w = 1.0 - (2.0 * u - 1.0) * (2.0 * u - 1.0);
  const double half = std::sqrt(w) * kBeta * 0.5;
  const double t = half * half;
  // Ten terms of the series of the modified Bessel function I0.
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 9; ++k) {
    term *= t / (double(k) * k);
    sum += term;
  }
  // The divisor is this same ten-term sum at the centre, where t = 4.3 * 4.3 = 18.49, so the
  // window peaks at 1. Changing kBeta or the number of terms needs a new constant.
  const double window = sum / kWindowAtCentre;
  const double a = x * kPi * c;
  const double s = std::fabs(a) < 1e-8 ? 1.0 : std::sin(a) / a;
  return window * s;
}

ssResampler* resampler_create(double input_rate, double output_rate, int channels) {
  if (channels < 1 || !std::isfinite(input_rate) || !std::isfinite(output_rate) ||
      output_rate <= 0.0)
    return nullptr;
  auto* r = static_cast<ssResampler*>(std::calloc(1, sizeof(ssResampler)));
  if (!r) return nullptr;
  r->channels = channels;
  r->position = 0.0;
  r->step = input_rate / output_rate;
  r->cutoff = kCutoff;
  r->table = static_cast<int32_t*>(std::calloc(kResamplerTableSize, sizeof(int32_t)));
  r->index = static_cast<int32_t*>(std::calloc(size_t(channels), sizeof(int32_t)));
  r->rings = static_cast<int32_t*>(std::calloc(size_t(channels) * kResamplerTaps, sizeof(int32_t)));
  if (!r->table || !r->index || !r->rings) {
    // The struct came zeroed, so a pointer not obtained is null and free accepts it.
    resampler_free(r);
    return nullptr;
  }
  const bool decimate = input_rate > output_rate;
  for (int j = 0; j < kResamplerTableSize - 1; ++j) {
    const double d = j / 256.0;
    // Decimation widens the kernel so that it cuts at the output's Nyquist.
    const double v = decimate ? resampler_kernel(d / r->step, kCutoff) / r->step * 4096.0
                              : resampler_kernel(d, kCutoff) * 4096.0;
    r->table[j] = static_cast<int32_t>(std::nearbyint(v));  // ties to even
  }
  r->table[kResamplerTableSize - 1] = 0;
  resampler_reset(r);
  return r;
}

void resampler_push(ssResampler* r, int channel, int32_t sample) {
  if (!valid_channel(r, channel)) return;
  int32_t& i = r->index[channel];
  i = (i + 1) % kResamplerTaps;
  r->rings[channel * kResamplerTaps + i] = sample;
}

int64_t resampler_output(ssResampler* r, int channel) {
  if (!valid_channel(r, channel)) return 0;
  if (channel == 0) r->position += r->step;
  const double f = r->position - std::floor(r->position);
  const int32_t* ring = r->rings + channel * kResamplerTaps;
  const int32_t newest = r->index[channel];
  int64_t sum = 0;
  for (int i = 0; i < kResamplerTaps; ++i) {
    // i runs from the oldest sample to the newest; with f = 0.25, entry 7 is 0.25 away and entry 8
    // is 0.75 away.
    const double d = std::fabs(i - 7 - f);
    // Keeps p at 2047 or less, so p + 1 stays inside the table; at f = 0 it drops entry 15.
    if (d >= 8.0) continue;
    const double pos = d * 256.0;
    const int p = static_cast<int>(pos);
    const int32_t weight =
        static_cast<int32_t>(r->table[p] + (r->table[p + 1] - r->table[p]) * (pos - p));
    sum += int64_t(ring[(newest + i + 1) % kResamplerTaps]) * weight;
  }
  return (sum + 2048) >> 12;
}

void resampler_reset(ssResampler* r) {
  if (!r) return;
  r->position = 0.0;
  // A push advances before it stores, so the first sample lands in slot 0.
  for (int c = 0; c < r->channels; ++c) r->index[c] = kResamplerTaps - 1;
  std::memset(r->rings, 0, sizeof(int32_t) * size_t(r->channels) * kResamplerTaps);
}

void resampler_free(ssResampler* r) {
  if (!r) return;
  std::free(r->rings);
  std::free(r->index);
  std::free(r->table);
  std::free(r);
}

// 16-tap windowed-sinc resampler (Kaiser window, beta 8.6) that converts a
// chip's native sample stream to the output rate. The owner pushes each
// native sample as it is produced and reads one interpolated sample per
// output frame and channel, channel 0 first. The output lags the newest
// pushed sample by about eight input samples.
#pragma once

#include <cstdint>

constexpr int kResamplerTaps = 16;
constexpr int kResamplerTableSize = 2049;  // distances 0..8 in steps of 1/256

struct ssResampler {
  int32_t channels;
  double position;  // only the fractional part is used
  double step;      // input rate / output rate
  int32_t* table;   // kernel scaled by 4096; the last entry is 0
  int32_t* index;   // per channel: newest ring entry
  int32_t* rings;   // per channel: 16 samples
  double cutoff;    // fraction of the slower rate's Nyquist frequency
};

ssResampler* resampler_create(double input_rate, double output_rate, int channels);
void resampler_push(ssResampler* r, int channel, int32_t sample);
int64_t resampler_output(ssResampler* r, int channel);
void resampler_reset(ssResampler* r);
void resampler_free(ssResampler* r);
double resampler_kernel(double x, double cutoff);

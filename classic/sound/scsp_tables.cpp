// The SCSP's envelope rates, level/pan/send factors, envelope curve and LFO
// waveforms and scales.
#include <cmath>

#include "classic/sound/scsp.h"

int32_t scsp_envelope_curve[1024];
int32_t scsp_lfo_amplitude_waves[4][256];
int32_t scsp_lfo_pitch_waves[4][256];
int32_t scsp_lfo_amplitude_scales[8][256];
int32_t scsp_lfo_pitch_scales[8][256];

// LFO frequency field 0-31, in Hz.
const float scsp_lfo_frequencies[32] = {
    0.17f, 0.19f, 0.23f, 0.27f, 0.34f, 0.39f, 0.45f, 0.55f, 0.68f, 0.78f, 0.92f,
    1.1f,  1.39f, 1.6f,  1.87f, 2.27f, 2.87f, 3.31f, 3.92f, 4.79f, 6.15f, 7.18f,
    8.6f,  10.8f, 14.4f, 17.2f, 21.5f, 28.7f, 43.1f, 57.4f, 86.1f, 172.3f};

namespace {

// Time in milliseconds from zero to full level (attack) and from full level
// to zero (decay and release) for rates 2-63; rates 0 and 1 never move.
constexpr double kAttackTimes[62] = {
    8100, 6900, 6000, 4800, 4000, 3400, 3000, 2400, 2000, 1700, 1500, 1200, 1000, 860, 760, 600,
    500,  430,  380,  300,  250,  220,  190,  150,  130,  110,  95,   76,   63,   55,  47,  38,
    31,   27,   24,   19,   15,   13,   12,   9.4,  7.9,  6.8,  6,    4.7,  3.8,  3.4, 3,   2.4,
    2,    1.8,  1.6,  1.3,  1.1,  0.93, 0.85, 0.65, 0.53, 0.44, 0.4,  0.35, 0,   0};
constexpr double kDecayTimes[62] = {
    118200, 101300, 88600, 70900, 59100, 50700, 44300, 35500, 29600, 25300, 22200,
    17700,  14800,  12700, 11100, 8900,  7400,  6300,  5500,  4400,  3700,  3200,
    2800,   2200,   1800,  1600,  1400,  1100,  920,   790,   690,   550,   460,
    390,    340,    270,   230,   200,   170,   140,   110,   98,    85,    68,
    57,     49,     43,     34,   28,    25,    22,    18,    14,    12,    11,
    8.5,    7.1,    6.1,    5.4,  4.3,   3.6,   3.1};

// An attack of time 0 jumps to full level in one sample.
constexpr int32_t kImmediate = 0x4000000;

// Step per sample that covers the 1023 envelope levels (16 fractional bits)
// in t milliseconds at 44,100 samples per second.
int32_t envelope_step(double t) {
  return int32_t(std::trunc(1023000.0 / (t * SCSP_RATE) * 65536.0));
}

// Total-level bits 0-7 attenuate by these decibels when set.
constexpr float kTotalLevelDb[8] = {0.4f, 0.8f, 1.5f, 3.0f, 6.0f, 12.0f, 24.0f, 48.0f};
// Pan bits 0-3 attenuate one side; all four set silence it.
constexpr float kPanDb[4] = {3.0f, 6.0f, 12.0f, 24.0f};
// Send levels 1-7; level 0 is off.
constexpr float kSendDb[8] = {0, -36.0f, -30.0f, -24.0f, -18.0f, -12.0f, -6.0f, 0.0f};

// Pitch LFO depths in cents and amplitude LFO depths in decibels.
constexpr double kPitchDepthCents[8] = {0, 7, 13.5, 27, 55, 112, 230, 494};
constexpr double kAmplitudeDepthDb[8] = {0, 0.4, 0.8, 1.5, 3, 6, 12, 24};

void build_rate_tables(scsp_chip_state* chip) {
  chip->attack_table[0] = chip->attack_table[1] = 0;
  chip->decay_table[0] = chip->decay_table[1] = 0;
  for (int i = 2; i < 64; ++i) {
    const double a = kAttackTimes[i - 2];
    chip->attack_table[i] = a == 0 ? kImmediate : envelope_step(a);
    chip->decay_table[i] = envelope_step(kDecayTimes[i - 2]);
  }
}

void build_level_tables(scsp_chip_state* chip) {
  for (int i = 0; i < 65536; ++i) {
    float t = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) t += kTotalLevelDb[b];
    const int pan = (i >> 8) & 0x1F;
    float p = 0;
    for (int b = 0; b < 4; ++b)
      if (pan & (1 << b)) p += kPanDb[b];
    const float pan_factor = (pan & 0xF) == 0xF ? 0.0f : std::pow(10.0f, -p / 20.0f);
    const float left = (pan & 0x10) ? 1.0f : pan_factor;
    const float right = (pan & 0x10) ? pan_factor : 1.0f;
    const int send = (i >> 13) & 7;
    const float s = send == 0 ? 0.0f : std::pow(10.0f, kSendDb[send] / 20.0f);
    const float attenuation = std::pow(10.0f, -t / 20.0f);
    chip->level_left[i] = int32_t(4096.0f * 4.0f * left * attenuation * s);
    chip->level_right[i] = int32_t(4096.0f * 4.0f * right * attenuation * s);
  }
}

void build_envelope_curve() {
  for (int i = 0; i < 1024; ++i) {
    const float db = float(3 * i - 3069) / 32.0f;
    scsp_envelope_curve[i] = int32_t(4096.0f * std::pow(10.0f, db / 20.0f));
  }
}

enum : int { kSaw = 0, kSquare = 1, kTriangle = 2, kNoise = 3 };

void build_lfo_tables() {
  // The noise wave's bytes come from a fixed linear congruential sequence,
  // so both instances and every start hear the same noise. They avoid 0 so
  // that the pitch value 128 - r stays within -127..127.
  uint32_t seed = 0x1234567u;
  for (int i = 0; i < 256; ++i) {
    scsp_lfo_amplitude_waves[kSaw][i] = 255 - i;
    scsp_lfo_pitch_waves[kSaw][i] = i < 128 ? i : i - 256;
    scsp_lfo_amplitude_waves[kSquare][i] = i < 128 ? 255 : 0;
    scsp_lfo_pitch_waves[kSquare][i] = i < 128 ? 127 : -128;
    scsp_lfo_amplitude_waves[kTriangle][i] = i < 128 ? 255 - 2 * i : 2 * i - 256;
    int tri;
    if (i < 64)
      tri = 2 * i;
    else if (i < 128)
      tri = 255 - 2 * i;
    else if (i < 192)
      tri = 256 - 2 * i;
    else
      tri = 2 * i - 511;
    scsp_lfo_pitch_waves[kTriangle][i] = tri;
    seed = seed * 1103515245u + 12345u;
    const int r = 1 + int((seed >> 16) % 255);
    scsp_lfo_amplitude_waves[kNoise][i] = r;
    scsp_lfo_pitch_waves[kNoise][i] = 128 - r;
  }
  for (int d = 0; d < 8; ++d) {
    for (int j = 0; j < 256; ++j) {
      const double cents = kPitchDepthCents[d] * (j - 128) / 128.0;
      scsp_lfo_pitch_scales[d][j] = int32_t(std::trunc(256.0 * std::pow(2.0, cents / 1200.0)));
      const double db = -kAmplitudeDepthDb[d] * j / 256.0;
      scsp_lfo_amplitude_scales[d][j] = int32_t(std::trunc(256.0 * std::pow(10.0, db / 20.0)));
    }
  }
}

}  // namespace

void scsp_build_tables(scsp_chip_state* chip) {
  build_rate_tables(chip);
  build_level_tables(chip);
  build_envelope_curve();
  build_lfo_tables();
}

// Constant tables of the YM2413 core. The step patterns, rate rows,
// multipliers and the tremolo curve are the OPL family's (opl_tables.h); the
// tables here are the YM2413's own: its level units, half-speed rate shifts,
// 9-bit F-number key scaling and vibrato steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "classic/sound/opl_tables.h"
#include "classic/sound/ym2413.h"

// Level of attenuation index p (32 per envelope unit) plus a wave entry:
// 11 rows of 512 (6 dB each), even entries positive, odd their negatives;
// row 0 starts at 2042. Indices of 5632 or more read as 0.
extern int32_t ym2413_level_table[YM2413_LEVEL_TAB_LEN];
// Sine and half sine x 1024 positions: level-table offsets with the sign in
// bit 0; the half sine's silent half holds 5632.
extern uint32_t ym2413_wave_table[2 * OPL_WAVE_LEN];
// Builds the two tables above on the first call.
void ym2413_init_tables();

// Sustain level of the SL field: 8 x SL.
inline constexpr std::array<uint32_t, 16> ym2413_sustain_table = [] {
  std::array<uint32_t, 16> t{};
  for (std::size_t i = 0; i < 16; ++i) t[i] = uint32_t(8 * i);
  return t;
}();

// Key-scale attenuation by freq_word >> 5 (block x 16 + F-number bits 5-8).
inline constexpr std::array<uint32_t, 128> ym2413_ksl_table = [] {
  constexpr int base[16] = {0, 48, 64, 74, 80, 86, 90, 94, 96, 100, 102, 104, 106, 108, 110, 112};
  std::array<uint32_t, 128> t{};
  for (int block = 0; block < 8; ++block)
    for (int f = 0; f < 16; ++f) {
      const int v = base[f] - 16 * (7 - block);
      t[std::size_t(block * 16 + f)] = uint32_t(v > 0 ? v : 0);
    }
  return t;
}();

// Right shift of ksl_attenuation by the KSL field.
inline constexpr std::array<uint8_t, 4> ym2413_ksl_shift = {31, 2, 1, 0};

// Rate shift by rate value plus key scale: effective rates 0-13 step every
// 2^(13 - E) ticks, half as often as the OPL's; 14 and 15 every tick.
inline constexpr std::array<uint8_t, 96> ym2413_rate_shifts = [] {
  std::array<uint8_t, 96> t{};
  for (int i = 16; i < 80; ++i) {
    const int e = (i - 16) / 4;
    t[std::size_t(i)] = uint8_t(e <= 13 ? 13 - e : 0);
  }
  return t;
}();

// Vibrato F-number offset by vibrato column + 8 x F-number bits 6-8:
// a, a/2, 0, -a/2, -a, -a/2, 0, a/2 with a = the three bits.
inline constexpr std::array<int8_t, 64> ym2413_vibrato_table = [] {
  std::array<int8_t, 64> t{};
  for (int n = 0; n < 8; ++n) {
    const int a = n, b = n >> 1;
    const int steps[8] = {a, b, 0, -b, -a, -b, 0, b};
    for (int s = 0; s < 8; ++s) t[std::size_t(n * 8 + s)] = int8_t(steps[s]);
  }
  return t;
}();

// Rate-table indices of the fixed rates: the dump runs at rate 13, the
// release of percussive tones at 7 and of sustain-on tones at 5.
constexpr uint32_t YM2413_DUMP_RATE = 16 + 4 * 13;
constexpr uint32_t YM2413_PERCUSSIVE_RELEASE_RATE = 16 + 4 * 7;
constexpr uint32_t YM2413_SUSTAIN_ON_RELEASE_RATE = 16 + 4 * 5;

// Conventions shared by the chip classes: half-decibel gains, note numbers
// from frequencies and period registers.
#pragma once

#include <cmath>
#include <cstdint>

// Part, engine and real-chip volumes are signed levels in half-decibel steps:
// gain = 10^(level / 40); levels above 20 count as 20, levels of -192 or
// below silence the part.
constexpr int kHalfDbMax = 20;
constexpr int kHalfDbSilent = -192;

inline double half_db_gain(double level) {
  if (level <= kHalfDbSilent) return 0.0;
  if (level > kHalfDbMax) level = kHalfDbMax;
  return std::pow(10.0, level / 40.0);
}

// Note n stands for 440 x 2^((n - 57) / 12) Hz; results are limited to 0-127.
inline uint8_t note_from_frequency(double hz) {
  if (!(hz > 0.0)) return 0;
  double n = std::trunc(12.0 * std::log(hz / 440.0) / std::log(2.0) + 57.0 + 0.5);
  if (n < 0) return 0;
  if (n > 127) return 127;
  return static_cast<uint8_t>(n);
}

// A period-register note table: entry 0 (no frequency) is 127, entry p the
// note of frequency(p). `size` entries are written to `table`.
template <typename Freq>
inline void build_period_note_table(uint8_t* table, int size, Freq frequency) {
  if (size <= 0) return;
  table[0] = 127;
  for (int p = 1; p < size; ++p) table[p] = note_from_frequency(frequency(p));
}

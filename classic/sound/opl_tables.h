// Constant tables of the OPL family core. The rule-made tables are built at
// compile time; the level and wave tables (logarithm and power curves) are
// built once per process by opl_init_tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "classic/sound/opl.h"

// Level of attenuation index p (16 per envelope unit) plus a wave entry:
// 12 rows of 512 (6 dB each), even entries positive, odd their negatives.
// Indices of 6144 or more read as 0 (see opl_level).
extern int32_t opl_level_table[OPL_LEVEL_TAB_LEN];
// Four waveforms x 1024 positions: level-table offsets with the sign in bit 0;
// 6144 is silence.
extern uint32_t opl_wave_table[4 * OPL_WAVE_LEN];
// Builds the two tables above on the first call; later calls return at once.
void opl_init_tables();

// Twice the frequency multiple of the MULT field.
inline constexpr std::array<uint8_t, 16> opl_multiplier_table = {1,  2,  4,  6,  8,  10, 12, 14,
                                                                 16, 18, 20, 20, 24, 24, 30, 30};

// Sustain level of the SL field: 16 x SL, and 496 for SL 15 (-93 dB).
inline constexpr std::array<uint32_t, 16> opl_sustain_table = [] {
  std::array<uint32_t, 16> t{};
  for (int i = 0; i < 15; ++i) t[std::size_t(i)] = uint32_t(16 * i);
  t[15] = 496;
  return t;
}();

// Key-scale attenuation by freq_word >> 6 (block x 16 + F-number bits 6-9):
// the block-7 value of the top four F-number bits, 32 (6 dB) less per block
// below 7, never below 0.
inline constexpr std::array<uint32_t, 128> opl_ksl_table = [] {
  constexpr int base[16] = {0, 96, 128, 148, 160, 172, 180, 188, 192, 200, 204, 208, 212, 216, 220, 224};
  std::array<uint32_t, 128> t{};
  for (int block = 0; block < 8; ++block)
    for (int f = 0; f < 16; ++f) {
      const int v = base[f] - 32 * (7 - block);
      t[std::size_t(block * 16 + f)] = uint32_t(v > 0 ? v : 0);
    }
  return t;
}();

// Envelope increments: 15 rows of 8, taken in turn on the due ticks. Rows
// 0-3 are the fractions of the slow rates, 4-7 rate 13, 8-11 rate 14, 12
// rate 15, 13 the instant attack and 14 a stopped envelope.
inline constexpr std::array<uint8_t, 15 * 8> opl_step_patterns = {
    0, 1, 0, 1, 0, 1, 0, 1,  0, 1, 0, 1, 1, 1, 0, 1,  0, 1, 1, 1, 0, 1, 1, 1,
    0, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 2, 1, 1, 1, 2,
    1, 2, 1, 2, 1, 2, 1, 2,  1, 2, 2, 2, 1, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 4, 2, 2, 2, 4,  2, 4, 2, 4, 2, 4, 2, 4,  2, 4, 4, 4, 2, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4,  8, 8, 8, 8, 8, 8, 8, 8,  0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr uint8_t OPL_ROW_INSTANT = 13 * 8;
constexpr uint8_t OPL_ROW_STOPPED = 14 * 8;

// Step-pattern row (as its byte offset) and rate shift by rate value plus
// key scale, where a rate value is 0 or 16 + 4 x R. From index 16 on, index
// i stands for the effective rate E = (i - 16) / 4 with the fraction
// (i - 16) mod 4: E 0-12 step every 2^(12 - E) ticks through rows 0-3, E 13
// and 14 every tick through rows 4-7 and 8-11, E 15 through row 12.
namespace opl_detail {
constexpr void rate_entry(int i, uint8_t& row_offset, uint8_t& shift) {
  int row = 12, s = 0;
  if (i < 16) {
    row = 14;
  } else if (i < 80) {
    const int e = (i - 16) / 4, f = (i - 16) % 4;
    row = e <= 12 ? f : e == 13 ? 4 + f : e == 14 ? 8 + f : 12;
    s = e <= 12 ? 12 - e : 0;
  }
  row_offset = uint8_t(row * 8);
  shift = uint8_t(s);
}
}  // namespace opl_detail
inline constexpr std::array<uint8_t, 96> opl_rate_rows = [] {
  std::array<uint8_t, 96> t{};
  uint8_t shift = 0;
  for (int i = 0; i < 96; ++i) opl_detail::rate_entry(i, t[std::size_t(i)], shift);
  return t;
}();
inline constexpr std::array<uint8_t, 96> opl_rate_shifts = [] {
  std::array<uint8_t, 96> t{};
  uint8_t row = 0;
  for (int i = 0; i < 96; ++i) opl_detail::rate_entry(i, row, t[std::size_t(i)]);
  return t;
}();
// Attack rate values (rate + key scale) from which the attack is instant.
constexpr uint32_t OPL_ATTACK_INSTANT = 78;

// Tremolo depth over one LFO period: seven 0s, each of 1-25 four times,
// three 26s, each of 25-1 four times.
inline constexpr std::array<uint8_t, 210> opl_tremolo_table = [] {
  std::array<uint8_t, 210> t{};
  std::size_t n = 7;
  for (int v = 1; v <= 25; ++v)
    for (int k = 0; k < 4; ++k) t[n++] = uint8_t(v);
  for (int k = 0; k < 3; ++k) t[n++] = 26;
  for (int v = 25; v >= 1; --v)
    for (int k = 0; k < 4; ++k) t[n++] = uint8_t(v);
  return t;
}();
constexpr uint32_t OPL_TREMOLO_PERIOD = 210u << 24;

// Vibrato F-number offset by F-number bits 7-9 (x 16) and vibrato column
// (steps 0-7 shallow, 8-15 deep): a, a/2, 0, -a/2, -a, -a/2, 0, a/2 with
// a = bits / 2 (shallow) or bits (deep).
inline constexpr std::array<int32_t, 128> opl_vibrato_table = [] {
  std::array<int32_t, 128> t{};
  for (int n = 0; n < 8; ++n)
    for (int deep = 0; deep < 2; ++deep) {
      const int a = deep ? n : n >> 1, b = a >> 1;
      const int steps[8] = {a, b, 0, -b, -a, -b, 0, b};
      for (int s = 0; s < 8; ++s) t[std::size_t(n * 16 + deep * 8 + s)] = steps[s];
    }
  return t;
}();

// Operator slot (2 x channel + 0 modulator / 1 carrier) of an operator
// register by its low five bits; -1 addresses no operator.
inline constexpr std::array<int8_t, 32> opl_slot_map = {
    0,  2,  4,  1,  3,  5,  -1, -1, 6,  8,  10, 7,  9,  11, -1, -1,
    12, 14, 16, 13, 15, 17, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

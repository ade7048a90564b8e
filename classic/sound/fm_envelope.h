// Envelope step tables the OPN (opn.*) and OPM (ym2151.*) cores share.
#pragma once

#include <cstdint>

namespace fm_envelope_detail {

// The slow rates add 4, 5, 6 or 7 steps of 1 out of 8 by rate mod 4; the
// fast rates the same pattern with steps of 1 and 2, doubled per rate.
constexpr uint8_t kSlow[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1}};
constexpr uint8_t kFast[4][8] = {
    {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2}};

struct Increments {
  uint8_t v[19 * 8];
};
struct Shifts {
  uint8_t v[128];
};

// Rows 0-3 the slow rates; 4-16 the fast ones (rates 12-15: row 4 + 4j + k
// is fast pattern k times 2^j); 17 the instant attack; 18 no change.
constexpr Increments make_increments() {
  Increments t{};
  for (int r = 0; r < 19; ++r)
    for (int i = 0; i < 8; ++i) {
      uint8_t v = 0;
      if (r < 4) v = kSlow[r][i];
      else if (r < 17) v = uint8_t(kFast[(r - 4) & 3][i] << ((r - 4) >> 2));
      else if (r == 17) v = 16;
      t.v[r * 8 + i] = v;
    }
  return t;
}

// Envelope counter shift by effective rate (0-127): rates 32-79 act every
// 2^(11..0) ticks, the rest every tick.
constexpr Shifts make_shifts() {
  Shifts t{};
  for (int i = 0; i < 128; ++i) t.v[i] = (i >= 32 && i < 80) ? uint8_t(11 - (i - 32) / 4) : 0;
  return t;
}

}  // namespace fm_envelope_detail

// Envelope increments, 19 rows of 8 steps (row r at offset 8 r).
inline constexpr fm_envelope_detail::Increments fm_eg_inc = fm_envelope_detail::make_increments();
// Envelope counter shift by effective rate.
inline constexpr fm_envelope_detail::Shifts fm_eg_sh = fm_envelope_detail::make_shifts();

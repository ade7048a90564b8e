// The fixed tables of the fmx FM engine, built once per process.
#include <cmath>
#include <numbers>

#include "sound/fm/engines/fmx/fmx_types.h"

namespace fmx {
namespace {

// Envelope increments of rates 8-47 by rate mod 4 (the hardware adds 4, 5,
// 6 or 7 steps out of 8), and the multipliers of rates 48-59.
constexpr uint8_t kLowPattern[4][8] = {{0, 1, 0, 1, 0, 1, 0, 1},
                                       {0, 1, 0, 1, 1, 1, 0, 1},
                                       {0, 1, 1, 1, 0, 1, 1, 1},
                                       {0, 1, 1, 1, 1, 1, 1, 1}};
constexpr uint8_t kHighPattern[4][8] = {{1, 1, 1, 1, 1, 1, 1, 1},
                                        {1, 1, 1, 2, 1, 1, 1, 2},
                                        {1, 2, 1, 2, 1, 2, 1, 2},
                                        {1, 2, 2, 2, 1, 2, 2, 2}};

// Detune increments by key code: rows for key codes 0-31, columns DT 0-3.
constexpr uint8_t kDetune[32][4] = {
    {0, 0, 1, 2},  {0, 0, 1, 2},  {0, 0, 1, 2},  {0, 0, 1, 2},  {0, 1, 2, 2},  {0, 1, 2, 3},
    {0, 1, 2, 3},  {0, 1, 2, 3},  {0, 1, 2, 4},  {0, 1, 3, 4},  {0, 1, 3, 4},  {0, 1, 3, 5},
    {0, 2, 4, 5},  {0, 2, 4, 6},  {0, 2, 4, 6},  {0, 2, 5, 7},  {0, 2, 5, 8},  {0, 3, 6, 8},
    {0, 3, 6, 9},  {0, 3, 7, 10}, {0, 4, 8, 11}, {0, 4, 8, 12}, {0, 4, 9, 13}, {0, 5, 10, 14},
    {0, 5, 11, 16}, {0, 6, 12, 17}, {0, 6, 13, 19}, {0, 7, 14, 20}, {0, 8, 16, 22},
    {0, 8, 16, 22}, {0, 8, 16, 22}, {0, 8, 16, 22}};

// Entry i goes into bits 4i to 4i+3. Products must stay below 16 or they spill into the next
// entry; the largest used here is 2 * 4 = 8.
uint32_t pack(const uint8_t (&n)[8], uint32_t scale) {
  uint32_t v = 0;
  for (int i = 0; i < 8; ++i) v |= (n[i] * scale) << (4 * i);
  return v;
}

fm_tables build_tables() {
  fm_tables t{};
  for (int k = 0; k < 256; ++k) {
    // The odd multiples sample between the steps, so the sine is never 0 and its logarithm stays
    // finite. Attenuation is in 1/256 octave: 2137 at k = 0, falling to 0 at k = 255.
    const double s = std::sin((2 * k + 1) * std::numbers::pi / 1024.0);
    t.sine[k] = uint16_t(std::lround(-std::log2(s) * 256.0));
  }
  for (int i = 0; i < 256; ++i)
    t.power[i] = uint16_t(4 * std::lround(1024.0 * std::exp2((255 - i) / 256.0)));
  for (uint32_t x = 0; x < fm_tables::kVolumeEntries; ++x) {
    // The low 8 bits pick the fraction of an octave and the rest halves the result: x = 0 gives
    // 8168, x = 0x100 gives 4084.
    t.volume[x] = uint16_t(t.power[x & 0xFF] >> (x >> 8));
    t.signed_volume[x] = int16_t(t.volume[x]);
    // The upper half mirrors the lower with the sign turned, so adding kVolumeEntries to an index
    // negates the sample without a branch.
    t.signed_volume[fm_tables::kVolumeEntries + x] = int16_t(-t.volume[x]);
  }
  // The waveform of build_waveform: the falling quarter from bit 8, the
  // negative half from bit 9.
  for (int i = 0; i < 1024; ++i) {
    // Inverting the low bits runs the quarter backwards: i = 0x100 reads entry 255, the peak, and
    // 0x1FF reads entry 0.
    const int k = (i & 0x100) ? (~i & 0xFF) : (i & 0xFF);
    t.wave_index[i] = uint16_t(t.sine[k] + ((i & 0x200) ? fm_tables::kVolumeEntries : 0));
  }
  // From rate 48 the scale doubles every four rates. Rate 53 takes row 1 times 2, packed as
  // 0x42224222.
  for (int r = 0; r < 64; ++r) {
    if (r < 2)
      t.increments[r] = 0;
    else if (r < 6)
      t.increments[r] = pack(kLowPattern[0], 1);
    else if (r < 8)
      t.increments[r] = pack(kLowPattern[2], 1);
    else if (r < 48)
      t.increments[r] = pack(kLowPattern[r % 4], 1);
    else if (r < 60)
      t.increments[r] = pack(kHighPattern[r % 4], 1u << ((r - 48) / 4));
    else
      t.increments[r] = 0x88888888;
  }
  // Magnitudes only; CacheOperatorData() negates them when bit 6 of the detune register is set.
  for (int kc = 0; kc < 32; ++kc)
    for (int d = 0; d < 4; ++d) t.detune[kc][d] = kDetune[kc][d];
  for (int a = 0; a < 8; ++a) t.algorithms[a] = kAlgorithmWords[a];
  return t;
}

}  // namespace

const fm_tables& tables() {
  // Built on the first call, with the language guarding against concurrent first calls.
  // build_tables() must not call tables() itself, as that would re-enter the initialisation.
  static const fm_tables t = build_tables();
  return t;
}

void build_waveform(uint16_t (&wave)[1024]) {
  const fm_tables& t = tables();
  for (int i = 0; i < 1024; ++i) {
    const int k = (i & 0x100) ? (~i & 0xFF) : (i & 0xFF);
    // The sign goes into bit 15, which is free because the attenuation is at most 2137. wave_index
    // marks the same half by an added offset instead, so the two tables are not interchangeable.
    wave[i] = uint16_t(t.sine[k] | ((i & 0x200) ? 0x8000 : 0));
  }
}

}  // namespace fmx

#include "classic/sound/opl_tables.h"

#include <cmath>
#include <mutex>

int32_t opl_level_table[OPL_LEVEL_TAB_LEN];
uint32_t opl_wave_table[4 * OPL_WAVE_LEN];

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kSilentWave = OPL_LEVEL_TAB_LEN;

// Rounds a value held with one extra fraction bit.
inline int round_half(int n) { return (n & 1) ? (n >> 1) + 1 : n >> 1; }

// Row 0 holds 2^(-(x + 1) / 256) in 12 bits for x = 0..255 (4084 at the
// top); row i is row 0 shifted right by i (6 dB per row).
void build_level_table() {
  for (int x = 0; x < 256; ++x) {
    const double m = std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0));
    const int n = round_half(int(m) >> 4) * 2;
    for (int i = 0; i < 12; ++i) {
      opl_level_table[2 * x + 512 * i] = n >> i;
      opl_level_table[2 * x + 1 + 512 * i] = -(n >> i);
    }
  }
}

// Wave 0 is the log-sine: 256 x log2(1 / |sin|) rounded, doubled, with the
// sign in bit 0. Waves 1-3 (half, absolute and pulse sine) are taken from it.
void build_wave_table() {
  for (int i = 0; i < OPL_WAVE_LEN; ++i) {
    const double s = std::sin((2 * i + 1) * kPi / OPL_WAVE_LEN);
    const double o = 256.0 * std::log2(1.0 / std::fabs(s));
    const int n = round_half(int(2.0 * o));
    opl_wave_table[i] = uint32_t(2 * n + (s < 0 ? 1 : 0));
  }
  for (int i = 0; i < OPL_WAVE_LEN; ++i) {
    opl_wave_table[1 * OPL_WAVE_LEN + i] = (i & 0x200) ? kSilentWave : opl_wave_table[i];
    opl_wave_table[2 * OPL_WAVE_LEN + i] = opl_wave_table[i & 0x1FF];
    opl_wave_table[3 * OPL_WAVE_LEN + i] = (i & 0x100) ? kSilentWave : opl_wave_table[i & 0xFF];
  }
}

void build_tables() {
  build_level_table();
  build_wave_table();
}

}  // namespace

void opl_init_tables() {
  static std::once_flag once;
  std::call_once(once, build_tables);
}

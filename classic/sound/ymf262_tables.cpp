// The YMF262's level and wave tables, made from the OPL family's (their
// first row and the sine) once per process.
#include <mutex>

#include "classic/sound/opl_tables.h"
#include "classic/sound/ymf262.h"
#include "classic/sound/ymf262_tables.h"

int32_t ymf262_level_table[YMF262_LEVEL_TAB_LEN];
uint32_t ymf262_wave_table[YMF262_WAVES * OPL_WAVE_LEN];

namespace {

constexpr uint32_t kSilence = YMF262_LEVEL_TAB_LEN;

// Row i holds the OPL row-0 level shifted right by i; the odd entries are
// its bitwise complement, so the negative half of a full-level sine peaks at
// -4085 against +4084.
void build_level_table() {
  for (int x = 0; x < 256; ++x) {
    const int32_t n = opl_level_table[2 * x];
    for (int i = 0; i < 13; ++i) {
      ymf262_level_table[2 * x + 512 * i] = n >> i;
      ymf262_level_table[2 * x + 1 + 512 * i] = ~(n >> i);
    }
  }
}

// Waves 0-3 as the YM3812's; 4 and 5 the sine and absolute sine at twice the
// rate in the first half; 6 a full-level square; 7 a logarithmic sawtooth.
void build_wave_table() {
  const uint32_t* sine = opl_wave_table;
  uint32_t* w = ymf262_wave_table;
  constexpr int n = OPL_WAVE_LEN;
  for (int i = 0; i < n; ++i) {
    const bool second_half = (i & 0x200) != 0;
    w[0 * n + i] = sine[i];
    w[1 * n + i] = second_half ? kSilence : sine[i];
    w[2 * n + i] = sine[i & 0x1FF];
    w[3 * n + i] = (i & 0x100) ? kSilence : sine[i & 0xFF];
    w[4 * n + i] = second_half ? kSilence : sine[(2 * i) & 0x3FF];
    w[5 * n + i] = second_half ? kSilence : sine[(2 * i) & 0x1FF];
    w[6 * n + i] = second_half ? 1 : 0;
    const uint32_t saw = second_half ? uint32_t(1023 - i) * 16 + 1 : uint32_t(i) * 16;
    w[7 * n + i] = saw < kSilence ? saw : kSilence;
  }
}

void build_tables() {
  opl_init_tables();
  build_level_table();
  build_wave_table();
}

}  // namespace

void ymf262_init_tables() {
  static std::once_flag once;
  std::call_once(once, build_tables);
}

// Shared pieces of the YM2413 tests: an owned emu OPLL engine, register
// recipes and rendering.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/fm/engines/emuopll.h"

namespace oplltest {

constexpr uint32_t kClock = 3579545;
constexpr int kRate = 44100;
constexpr int kNativeRate = 49716;  // clock / 72, rounded

struct EngineDeleter {
  void operator()(emuopll* o) const { emuopll_delete(o); }
};
using Engine = std::unique_ptr<emuopll, EngineDeleter>;

inline Engine MakeEngine(int rate = kRate, uint32_t clock = kClock) { return Engine(emuopll_new(clock, uint32_t(rate))); }

// F·2^(block−1)·clock/(72·2^18) Hz: the tone of a multiple-1 carrier.
inline double ToneHz(int block, int fnum, uint32_t clock = kClock) {
  return fnum * std::ldexp(1.0, block - 1) * clock / 72.0 / 262144.0;
}

// The user instrument as one sine: a silent modulator (TL 63, no attack),
// the carrier at multiple 1 with an instant attack, held at full level.
constexpr uint8_t kSineInstrument[8] = {0x21, 0x21, 0x3F, 0x00, 0x00, 0xF0, 0x00, 0x00};

template <typename Writer>
void LoadUserInstrument(Writer&& write, const uint8_t (&bytes)[8]) {
  for (int r = 0; r < 8; ++r) write(r, bytes[r]);
}

// Channel ch on an instrument at full volume, keyed with a block and
// F-number (sustain bit clear).
template <typename Writer>
void KeyChannel(Writer&& write, int ch, int instrument, int block, int fnum) {
  write(0x30 + ch, instrument << 4);
  write(0x10 + ch, fnum & 0xFF);
  write(0x20 + ch, 0x10 | (block << 1) | (fnum >> 8));
}

inline auto EngineWriter(emuopll* o) {
  return [o](int r, int v) { emuopll_write_reg(o, uint32_t(r), uint8_t(v)); };
}

inline std::vector<double> Render(emuopll* o, size_t frames) {
  std::vector<double> x(frames);
  for (double& v : x) v = emuopll_calc(o);
  return x;
}

}  // namespace oplltest

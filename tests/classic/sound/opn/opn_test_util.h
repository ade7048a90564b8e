// Small drivers for the OPN cores in tests: register writes through the
// ports and rendering into vectors.
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

#include "classic/sound/ym2203.h"
#include "classic/sound/ym2608.h"
#include "classic/sound/ym2612.h"

namespace opntest {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

inline void Write(ym2203_state* c, int reg, int v) {
  ym2203_write(c, 0, reg);
  ym2203_write(c, 1, v);
}
// Registers 0x100-0x1FF go to the second bank.
inline void Write(ym2608_state* c, int reg, int v) {
  const int bank = reg >= 0x100 ? 2 : 0;
  ym2608_write(c, bank, reg & 0xFF);
  ym2608_write(c, bank + 1, v);
}
inline void Write(ym2612_state* c, int reg, int v) {
  const int bank = reg >= 0x100 ? 2 : 0;
  ym2612_write(c, bank, reg & 0xFF);
  ym2612_write(c, bank + 1, v);
}

inline std::vector<double> Render(ym2203_state* c, int n) {
  std::vector<int32_t> buf(static_cast<size_t>(n));
  ym2203_update(c, buf.data(), n);
  return std::vector<double>(buf.begin(), buf.end());
}
// Left channel of a stereo core (or left + right when `sum`).
template <typename Chip, void (*Update)(Chip*, int32_t**, int)>
inline std::vector<double> RenderStereo(Chip* c, int n, bool sum = false) {
  std::vector<int32_t> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
  int32_t* outs[2] = {l.data(), r.data()};
  Update(c, outs, n);
  std::vector<double> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out[size_t(i)] = sum ? double(l[size_t(i)]) + r[size_t(i)] : l[size_t(i)];
  return out;
}
inline std::vector<double> Render(ym2608_state* c, int n) {
  return RenderStereo<ym2608_state, ym2608_update>(c, n);
}
inline std::vector<double> Render(ym2612_state* c, int n) {
  return RenderStereo<ym2612_state, ym2612_update>(c, n);
}

// Channel ch (0-5) as four carriers (algorithm 7) with instant attack and no
// decay; only the operators in `loud` (bits S1 S2 S3 S4 = 1 2 4 8) at TL 0.
template <typename Chip>
void SetupCarriers(Chip* c, int ch, int loud = 8, int mul = 1) {
  const int base = (ch >= 3 ? 0x100 : 0) + (ch % 3);
  static constexpr int kOffset[4] = {0x0, 0x8, 0x4, 0xC};  // S1 S2 S3 S4
  for (int op = 0; op < 4; ++op) {
    const int r = base + kOffset[op];
    Write(c, 0x30 + r, mul);
    Write(c, 0x40 + r, (loud >> op) & 1 ? 0 : 127);
    Write(c, 0x50 + r, 0x1F);
    Write(c, 0x60 + r, 0);
    Write(c, 0x70 + r, 0);
    Write(c, 0x80 + r, 0x0F);
    Write(c, 0x90 + r, 0);
  }
  Write(c, 0xB0 + base, 0x07);
}

template <typename Chip>
void SetFrequency(Chip* c, int ch, int fnum, int block) {
  const int base = (ch >= 3 ? 0x100 : 0) + (ch % 3);
  Write(c, 0xA4 + base, (block << 3) | (fnum >> 8));
  Write(c, 0xA0 + base, fnum & 0xFF);
}

template <typename Chip>
void KeyOn(Chip* c, int ch, int ops = 0xF) {
  Write(c, 0x28, (ops << 4) | (ch >= 3 ? 4 + ch - 3 : ch));
}

inline double ExpectedHz(int fnum, int block, double clock, double prescaler) {
  return fnum * double(1 << block) * clock / (prescaler * double(1 << 21));
}

inline std::vector<double> Tail(const std::vector<double>& x, size_t skip) {
  return std::vector<double>(x.begin() + long(skip), x.end());
}

}  // namespace opntest

// Register recipes and measurements shared by the YM2151 tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/ym2151.h"
#include "tests/sound/chips/signal.h"

namespace opmtest {

constexpr uint32_t kClock = 3579545;
constexpr int kRate = 44100;
// Chip sample rate: one sample per 64 clocks.
constexpr double kChipRate = kClock / 64.0;

inline std::unique_ptr<ssYM2151> Make(int engine, int real_chip = 0) {
  auto& s = ssSoundTask::GetInstance().GetSettings();
  s.sampling_rate = kRate;
  s.ym2151_volume = 0;
  std::unique_ptr<ssYM2151> chip(ssYM2151::Create(1, 2, real_chip, engine, ssTaskChipSettings()));
  chip->Init(kClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  return chip;
}

inline void Reg(ssYM2151& chip, int r, int v) {
  chip.Write(0, r);
  chip.Write(1, v);
}

inline void Regs(ssYM2151& chip, std::initializer_list<std::pair<int, int>> writes) {
  for (auto [r, v] : writes) Reg(chip, r, v);
}

// Register offsets of the four operators of channel c.
enum Op { kM1 = 0x00, kM2 = 0x08, kC1 = 0x10, kC2 = 0x18 };

// One operator of channel 0: MUL, TL, AR, D1R, D2R, D1L and RR.
struct OpRecipe {
  int mul = 1, tl = 0, ar = 31, d1r = 0, d2r = 0, d1l = 0, rr = 15;
};

inline void SetOp(ssYM2151& chip, int c, int op, const OpRecipe& r) {
  Regs(chip, {{0x40 + op + c, r.mul & 15},
              {0x60 + op + c, r.tl},
              {0x80 + op + c, r.ar},
              {0xA0 + op + c, r.d1r},
              {0xC0 + op + c, r.d2r},
              {0xE0 + op + c, (r.d1l << 4) | r.rr}});
}

// Channel c on both sides with a connection and feedback; every operator
// silent (TL 127) until the recipe sets it.
inline void SetChannel(ssYM2151& chip, int c, int connection, int feedback, int kc, int kf = 0) {
  Regs(chip, {{0x20 + c, 0xC0 | (feedback << 3) | connection}, {0x28 + c, kc}, {0x30 + c, kf}});
  for (int op : {kM1, kM2, kC1, kC2}) SetOp(chip, c, op, OpRecipe{1, 127});
}

// Key-on bits of register 0x08: M1 3, C1 4, M2 5, C2 6.
inline void KeyOn(ssYM2151& chip, int c, int slots = 0x78) { Reg(chip, 0x08, slots | c); }
inline void KeyOff(ssYM2151& chip, int c) { Reg(chip, 0x08, c); }

// Renders frames; returns the left and right sides.
inline std::pair<std::vector<double>, std::vector<double>> RenderStereo(ssYM2151& chip,
                                                                        unsigned frames) {
  std::vector<int32_t> buf(2 * size_t(frames), 12345);
  void* out[1] = {buf.data()};
  chip.Render(out, frames, 1);
  std::vector<double> l(frames), r(frames);
  for (unsigned i = 0; i < frames; ++i) l[i] = buf[2 * i], r[i] = buf[2 * i + 1];
  return {l, r};
}

inline std::vector<double> Render(ssYM2151& chip, unsigned frames) {
  return RenderStereo(chip, frames).first;
}

using sigtest::Cents;
using sigtest::PeakFrequency;

// Peak magnitude of each block of `block` samples.
inline std::vector<double> BlockPeaks(const std::vector<double>& x, size_t block = 32) {
  std::vector<double> p;
  for (size_t i = 0; i + block <= x.size(); i += block) {
    double m = 0;
    for (size_t j = i; j < i + block; ++j) m = std::max(m, std::abs(x[j]));
    p.push_back(m);
  }
  return p;
}

// Seconds until the block peak first falls to (falling) or rises to (rising)
// `db` relative to `reference`; -1 when it never does.
inline double TimeToLevel(const std::vector<double>& peaks, double reference, double db,
                          bool falling, size_t block = 32) {
  const double threshold = reference * std::pow(10.0, db / 20.0);
  for (size_t i = 0; i < peaks.size(); ++i)
    if (falling ? peaks[i] <= threshold : peaks[i] >= threshold) return double(i * block) / kRate;
  return -1;
}

}  // namespace opmtest

// Register recipes and measurements shared by the YM2203 and fmsyn OPN tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/ym2203.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/fm/ym2151/opm_fixture.h"

namespace opntest {

constexpr uint32_t kClock = 4000000;
constexpr int kRate = 44100;

inline void ResetSettings() {
  auto& s = ssSoundTask::GetInstance().GetSettings();
  s.sampling_rate = kRate;
  s.ym2203_volume_fm = 0;
  s.ym2203_volume_psg = 0;
  s.ym2203_interpolation = 1;
  s.ym2203_type = 0;
  s.ay38910_type = 0;
}

inline std::unique_ptr<ssYM2203> Make(int engine, int real_chip = 0, bool prescaler = true,
                                      bool slot_view = false, uint32_t clock = kClock) {
  ResetSettings();
  std::unique_ptr<ssYM2203> chip(ssYM2203::Create(1, 2, real_chip, prescaler, slot_view, engine));
  chip->Init(clock);
  return chip;
}

// A chip through its ports, or an engine straight to its registers.
template <class Chip>
void Reg(Chip& chip, int r, int v) {
  if constexpr (requires { chip.WriteRegister(0u, 0u); }) {
    chip.WriteRegister(uint32_t(r), uint32_t(v));
  } else {
    chip.Write(0, r);
    chip.Write(1, v);
  }
}

template <class Chip>
void Regs(Chip& chip, std::initializer_list<std::pair<int, int>> writes) {
  for (auto [r, v] : writes) Reg(chip, r, v);
}

// Channel c (0-2) as one sine: algorithm 7, only operator 1 (register
// offset 0x00) sounding at full level, the others at TL 127; then keyed.
template <class Chip>
void SineVoice(Chip& chip, int c, int block, int fnum, int key = 0x10) {
  Reg(chip, 0xB0 + c, 7);
  for (int op : {0x00, 0x04, 0x08, 0x0C}) {
    Regs(chip, {{0x30 + op + c, 1}, {0x40 + op + c, op == 0 ? 0 : 127}, {0x50 + op + c, 31},
                {0x60 + op + c, 0}, {0x70 + op + c, 0}, {0x80 + op + c, 0x0F}});
  }
  Reg(chip, 0xA4 + c, (block << 3) | (fnum >> 8));
  Reg(chip, 0xA0 + c, fnum & 0xFF);
  Reg(chip, 0x28, key | c);
}

// Frequency of (block, F-number) at the default prescaler of the YM2203.
inline double OpnHz(int block, int fnum, double clock, double divider = 72.0) {
  return fnum * std::ldexp(1.0, block - 1) * clock / (divider * 1048576.0);
}

// Renders output 0 of the chip (first side of stereo outputs, or mono).
inline std::vector<double> RenderFm(ssSoundChip& chip, unsigned frames) {
  const unsigned n = unsigned(chip.GetOutputCount());
  std::vector<std::vector<int32_t>> bufs(n, std::vector<int32_t>(2 * size_t(frames) * 2, 12345));
  std::vector<void*> out(n);
  for (unsigned i = 0; i < n; ++i) out[i] = bufs[i].data();
  chip.Render(out.data(), frames, n);
  const bool stereo = chip.GetOutputFormat(0) == SS_OUTPUT_STEREO32;
  std::vector<double> x(frames);
  for (unsigned i = 0; i < frames; ++i) x[i] = bufs[0][stereo ? 2 * i : i];
  return x;
}

// Both sides of a 32-bit stereo output 0.
inline std::pair<std::vector<double>, std::vector<double>> RenderStereo(ssSoundChip& chip, unsigned frames) {
  const unsigned n = unsigned(chip.GetOutputCount());
  std::vector<std::vector<int32_t>> bufs(n, std::vector<int32_t>(4 * size_t(frames), 0));
  std::vector<void*> out(n);
  for (unsigned i = 0; i < n; ++i) out[i] = bufs[i].data();
  chip.Render(out.data(), frames, n);
  std::vector<double> l(frames), r(frames);
  for (unsigned i = 0; i < frames; ++i) l[i] = bufs[0][2 * i], r[i] = bufs[0][2 * i + 1];
  return {l, r};
}

using opmtest::Cents;
using opmtest::PeakFrequency;

inline double Peak(const std::vector<double>& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::abs(v));
  return m;
}

}  // namespace opntest

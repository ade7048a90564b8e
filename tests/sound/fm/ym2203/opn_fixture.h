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
  std::unique_ptr<ssYM2203> chip(ssYM2203::Create(1, 2, real_chip, prescaler, slot_view, engine, ssTaskChipSettings()));
  chip->Init(clock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  return chip;
}

// A chip through its ports (0x100 and up: part 2 on ports 2 and 3), or an
// engine straight to its registers.
template <class Chip>
void Reg(Chip& chip, int r, int v) {
  if constexpr (requires { chip.WriteRegister(0u, 0u); }) {
    chip.WriteRegister(uint32_t(r), uint32_t(v));
  } else {
    const int port = r >= 0x100 ? 2 : 0;
    chip.Write(port, r & 0xFF);
    chip.Write(port + 1, v);
  }
}

template <class Chip>
void Regs(Chip& chip, std::initializer_list<std::pair<int, int>> writes) {
  for (auto [r, v] : writes) Reg(chip, r, v);
}

// Channel c (0-2, or 3-5 in part 2 of the six-channel chips) as one sine:
// algorithm 7, only operator 1 (register offset 0x00) sounding at full
// level, the others at TL 127; then keyed.
template <class Chip>
void SineVoice(Chip& chip, int c, int block, int fnum, int key = 0x10) {
  const int base = c < 3 ? 0 : 0x100;
  const int ch = c % 3;
  Reg(chip, base + 0xB0 + ch, 7);
  for (int op : {0x00, 0x04, 0x08, 0x0C}) {
    const int r = base + op + ch;
    Regs(chip, {{0x30 + r, 1}, {0x40 + r, op == 0 ? 0 : 127}, {0x50 + r, 31},
                {0x60 + r, 0}, {0x70 + r, 0}, {0x80 + r, 0x0F}});
  }
  Reg(chip, base + 0xA4 + ch, (block << 3) | (fnum >> 8));
  Reg(chip, base + 0xA0 + ch, fnum & 0xFF);
  Reg(chip, 0x28, key | ch | (c < 3 ? 0 : 4));
}

// Channels 1-3 of a bank (0 or 0x100) all keyed, for the benchmarks:
// feedback, a different algorithm each, notes that hold, optionally the LFO
// on pitch and amplitude.
template <class Chip>
void KeyChannels(Chip& chip, int bank, bool lfo) {
  for (int c = 0; c < 3; ++c) {
    Reg(chip, bank + 0xB0 + c, (5 << 3) | (c * 3 + bank / 0x100));
    if (lfo) Reg(chip, bank + 0xB4 + c, 0xC0 | 0x33);
    for (int op = 0; op < 4; ++op) {
      const int r = 4 * op + c;
      Reg(chip, bank + 0x30 + r, 1 + op);
      Reg(chip, bank + 0x40 + r, 10 + 4 * op);
      Reg(chip, bank + 0x50 + r, 31);
      Reg(chip, bank + 0x60 + r, lfo ? 0x84 : 4);
      Reg(chip, bank + 0x70 + r, 0);
      Reg(chip, bank + 0x80 + r, 0x2F);
    }
    Reg(chip, bank + 0xA4 + c, 0x20 + c);
    Reg(chip, bank + 0xA0 + c, 0x40);
    Reg(chip, 0x28, 0xF0 | c | (bank ? 4 : 0));
  }
}

// The three SSG channels at full level with tone and noise.
template <class Chip>
void KeySsg(Chip& chip) {
  for (int c = 0; c < 3; ++c) {
    Reg(chip, 2 * c, 0x80 + 16 * c);
    Reg(chip, 8 + c, 0x0F);
  }
  Reg(chip, 0x06, 0x10);
  Reg(chip, 0x07, 0x30);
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

// Register recipes and measurements for the YM2608 and YMF288 tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/ym2608.h"
#include "tests/sound/fm/ym2203/opn_fixture.h"
#include "tests/support/crc_forge.h"

namespace opnatest {

constexpr uint32_t kClock = 8000000;
constexpr int kRate = 44100;
constexpr int kEngines[] = {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_FMX};

inline std::string EngineName(int e) {
  return e == SS_ENGINE_FMSYN ? "fmsyn" : e == SS_ENGINE_CLASSIC ? "classic" : "fmx";
}

inline void ResetSettings() {
  opntest::ResetSettings();
  auto& s = ssSoundTask::GetInstance().GetSettings();
  s.ym2608_type = 0;
  s.ym2608_interpolation = 1;
  s.ym2608_volume_fm = s.ym2608_volume_psg = s.ym2608_volume_rhythmt = s.ym2608_volume_adpcm = 0;
  for (int& v : s.ym2608_volume_rhythm) v = 0;
}

struct Options {
  bool adpcm = true;
  bool slot_view = false;
  int real_chip = 0;
  uint32_t clock = kClock;
  int model = ssYM2608::kYM2608;
  uint8_t* image = nullptr;
  size_t length = 0;
  bool preload = false;
  bool eight_bit = false;
};

inline std::unique_ptr<ssYM2608> Make(int engine, const Options& o = {}) {
  ResetSettings();
  std::unique_ptr<ssYM2608> chip(ssYM2608::Create(1, 2, o.real_chip, o.adpcm, o.slot_view, engine, ssTaskChipSettings(), o.model));
  chip->Init(o.clock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), o.image, o.length, o.preload, o.eight_bit);
  return chip;
}

using opntest::Reg;
using opntest::Regs;

// Channel c (0-5) as one sine (opntest::SineVoice) with both sides on and
// the six-channel mode on.
template <class Chip>
void SineVoice(Chip& chip, int c, int block, int fnum, int key = 0x10) {
  Reg(chip, 0x29, 0x80);
  Reg(chip, (c < 3 ? 0 : 0x100) + 0xB4 + c % 3, 0xC0);
  opntest::SineVoice(chip, c, block, fnum, key);
}

// Frequency of (block, F-number) at the default prescaler: 144 clocks per
// FM sample.
inline double OpnaHz(int block, int fnum, double clock = kClock) {
  return opntest::OpnHz(block, fnum, clock, 144.0);
}

// Renders every output and returns the left side of the sum of outputs
// `from` and up (the FM output is 0; fmsyn and classic render the SSG on
// the outputs after it).
inline std::vector<double> RenderMix(ssSoundChip& chip, unsigned frames, unsigned from = 0,
                                     std::vector<double>* right = nullptr) {
  const unsigned n = unsigned(chip.GetOutputCount());
  std::vector<std::vector<int32_t>> bufs(n, std::vector<int32_t>(2 * size_t(frames), 0));
  std::vector<void*> out(n);
  for (unsigned i = 0; i < n; ++i) out[i] = bufs[i].data();
  chip.Render(out.data(), frames, n);
  std::vector<double> x(frames, 0.0);
  if (right) right->assign(frames, 0.0);
  for (unsigned o = from; o < n; ++o) {
    const uint16_t f = uint16_t(chip.GetOutputFormat(int(o)));
    const bool wide = f >= SS_OUTPUT_STEREO32;
    const bool stereo = f == SS_OUTPUT_STEREO16 || f == SS_OUTPUT_STEREO16_MATRIX || f == SS_OUTPUT_STEREO32 ||
                        f == SS_OUTPUT_STEREO32_MATRIX;
    const auto* w = bufs[o].data();
    const auto* h = reinterpret_cast<const int16_t*>(bufs[o].data());
    for (unsigned i = 0; i < frames; ++i) {
      const size_t k = stereo ? 2 * size_t(i) : i;
      x[i] += wide ? w[k] : h[k];
      if (right) (*right)[i] += wide ? w[stereo ? k + 1 : k] : h[stereo ? k + 1 : k];
    }
  }
  return x;
}

// The signal without its mean (the SSG's square wave is one-sided).
inline std::vector<double> WithoutDc(std::vector<double> x) {
  double mean = 0;
  for (double v : x) mean += v;
  mean /= x.empty() ? 1.0 : double(x.size());
  for (double& v : x) v -= mean;
  return x;
}

inline double Energy(const std::vector<double>& x) {
  double e = 0;
  for (double v : x) e += v * v;
  return x.empty() ? 0 : std::sqrt(e / double(x.size()));
}

using opntest::Cents;
using opntest::Peak;
using opntest::PeakFrequency;

// ADPCM-B memory through the registers, as a program does it: reset, the
// memory mode (bit 1 of control 2: the 8-bit layout), start 0, stop and
// limit at the end of the memory.
template <class Chip>
void BeginMemory(Chip& chip, bool writing, bool eight_bit) {
  const int top = eight_bit ? 0x1F : 0xFF;
  Regs(chip, {{0x100, 0x01}, {0x110, 0x80}, {0x100, writing ? 0x60 : 0x20}, {0x101, eight_bit ? 0x02 : 0x00},
              {0x102, 0x00}, {0x103, 0x00}, {0x104, 0xFF}, {0x105, top}, {0x10C, 0xFF}, {0x10D, top}});
}

template <class Chip>
void WriteMemory(Chip& chip, const std::vector<uint8_t>& bytes, bool eight_bit) {
  BeginMemory(chip, true, eight_bit);
  for (uint8_t b : bytes) Reg(chip, 0x108, b);
  Regs(chip, {{0x100, 0x00}, {0x100, 0x01}});
}

// Reads n bytes after the two dummy reads the memory read starts with.
template <class Chip>
std::vector<uint8_t> ReadMemory(Chip& chip, size_t n, bool eight_bit) {
  BeginMemory(chip, false, eight_bit);
  chip.Write(2, 0x08);
  std::vector<uint8_t> got;
  for (size_t i = 0; i < n + 2; ++i) {
    const uint8_t b = chip.Read(3);
    if (i >= 2) got.push_back(b);
  }
  Regs(chip, {{0x100, 0x00}, {0x100, 0x01}});
  return got;
}

inline std::vector<uint8_t> Pattern(size_t n, unsigned seed = 1) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 12345;
  for (auto& b : v) {
    x = x * 1103515245u + 12345;
    b = uint8_t(x >> 16);
  }
  return v;
}

// A rhythm ROM that sounds: every instrument's range holds ADPCM-A codes
// that swing the accumulator; the last four bytes give it the CRC-32 asked
// (by default the one the chip accepts).
inline std::vector<uint8_t> RhythmRom(uint32_t crc = ssYM2608::kRhythmRomCrc) {
  std::vector<uint8_t> rom(ssYM2608::kRhythmRom);
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = (i / 8) & 1 ? 0x9B : 0x13;
  mirl_test::ForgeCrc(rom, rom.size(), crc);
  return rom;
}

}  // namespace opnatest

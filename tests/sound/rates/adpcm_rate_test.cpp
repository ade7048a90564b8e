// The ADPCM units' sample rates against the manuals, on every engine:
//   ADPCM-B (YM2608, YM2610 manuals): one nibble each time a 16-bit
//     accumulator, adding delta-N (registers 09h/0Ah, 19h/1Ah on the
//     OPNB) once per FM sample (clock / 144), carries:
//     fs = clock / 144 x delta-N / 65536 (55.5 kHz at 8 MHz and FFFFh).
//   ADPCM-A (YM2610 manual): a fixed 18.5 kHz at 8 MHz, clock / 432.
// The data climb and fall in runs of h nibbles, a wave of 2h nibbles, so
// the pitch heard is fs / 2h: on ADPCM-B by the largest step (codes 7 and
// F), to the limits and back, a square; on ADPCM-A, whose accumulator
// wraps, by the smallest (codes 1 and 9, the step staying at its least), a
// triangle. The delta-N values set every bit from 8 up, and bits 0-7
// together (lower values play too slowly to time here, and the fmsyn engine
// takes them as 100h); within 0.01 %, less the engines' own rounding of the nibble step per output sample, which can only slow
// the nibbles: the fmsyn step in 1/8192ths of an output sample, from a base
// step trunc(clock / 144 x 8192 / rate), and the classic core's
// trunc(delta-N x clock / 144 / rate) in 1/65536ths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/chips/chip_engine.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/fm/ym2608/opna_fixture.h"
#include "tests/sound/fm/ym2610/opnb_fixture.h"
#include "tests/sound/pitch/chip_render.h"

namespace {

constexpr uint32_t kClock = 8000000;
constexpr int kRate = 44100;
constexpr unsigned kFrames = 32768;
constexpr int kDeltaN[] = {0x01FF, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000, 0xFFFF};

double AdpcmBRate(int delta_n) { return kClock / 144.0 * delta_n / 65536.0; }

// How far flat an engine's rounding can put the nibble rate fs.
double FlatAllowance(int engine, double fs) {
  if (engine == SS_ENGINE_FMSYN) return kRate / 8192.0 / fs + 1.0 / std::trunc(kClock / 144.0 * 8192 / kRate);
  if (engine == SS_ENGINE_CLASSIC) return kRate / 65536.0 / fs;
  return 0;
}

void ExpectRate(double heard, double want, double flat) {
  EXPECT_LT(heard / want - 1, 1e-4) << heard << " Hz for " << want;
  EXPECT_GT(heard / want - 1, -1e-4 - flat) << heard << " Hz for " << want;
}

// Runs of h nibbles of code `up` then h of `down` (the high nibble of each
// byte first), `bytes` long.
std::vector<uint8_t> Runs(int h, size_t bytes, int up, int down) {
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < 2 * bytes; ++i) {
    const int nibble = (i / size_t(h)) % 2 ? down : up;
    out[i / 2] = uint8_t(i % 2 ? out[i / 2] | nibble : nibble << 4);
  }
  return out;
}

// The run length that puts the triangle near 1 kHz, at fs / 4 at most (the
// fmsyn engine sums each nibble with the one before, which cancels fs / 2).
int HalfRun(double fs) { return std::max(2, int(std::lround(fs / 2000.0))); }

double Heard(ssSoundChip& chip) {
  pitchtest::RenderMono(chip, 2048);
  return sigtest::Frequency(pitchtest::RenderMono(chip, kFrames), kRate);
}

TEST(AdpcmRate, Ym2610AdpcmBPlaysAtItsDeltaN) {
  for (int engine : opnbtest::kEngines) {
    for (int dn : kDeltaN) {
      SCOPED_TRACE(testing::Message() << opnbtest::EngineName(engine) << " delta-N " << std::hex << dn);
      const double fs = AdpcmBRate(dn);
      const int h = HalfRun(fs);
      opnbtest::Roms roms;
      roms.b = Runs(h, 0x10000, 0x7, 0xF);
      auto chip = opnbtest::Make(engine, &roms);
      // Units 0-FFh (the whole 64 KB), repeating, both sides, full level.
      opnbtest::Regs(*chip, {{0x10, 0x01}, {0x11, 0xC0}, {0x12, 0x00}, {0x13, 0x00}, {0x14, 0xFF}, {0x15, 0x00},
                             {0x19, dn & 0xFF}, {0x1A, dn >> 8}, {0x1B, 0xFF}, {0x10, 0x90}});
      ExpectRate(Heard(*chip), fs / (2 * h), FlatAllowance(engine, fs));
    }
  }
}

TEST(AdpcmRate, Ym2608AdpcmBPlaysAtItsDeltaN) {
  for (int engine : opnatest::kEngines) {
    for (int dn : kDeltaN) {
      SCOPED_TRACE(testing::Message() << opnatest::EngineName(engine) << " delta-N " << std::hex << dn);
      const double fs = AdpcmBRate(dn);
      const int h = HalfRun(fs);
      std::vector<uint8_t> image = Runs(h, ssYM2608::kAdpcmMemory, 0x7, 0xF);
      opnatest::Options o;
      o.image = image.data();
      o.length = image.size();
      o.preload = true;
      auto chip = opnatest::Make(engine, o);
      // The whole memory in the byte layout's 4-byte units, repeating.
      opnatest::Regs(*chip, {{0x100, 0x01}, {0x101, 0xC0}, {0x102, 0}, {0x103, 0}, {0x104, 0xFF}, {0x105, 0xFF},
                             {0x109, dn & 0xFF}, {0x10A, dn >> 8}, {0x10B, 0xFF}, {0x100, 0xB0}});
      ExpectRate(Heard(*chip), fs / (2 * h), FlatAllowance(engine, fs));
    }
  }
}

TEST(AdpcmRate, Ym2610AdpcmAPlaysAtClockOver432) {
  const double fs = kClock / 432.0;
  const int h = 8;
  for (int engine : opnbtest::kEngines) {
    SCOPED_TRACE(opnbtest::EngineName(engine));
    opnbtest::Roms roms;
    roms.a = Runs(h, 0x10000, 0x1, 0x9);
    auto chip = opnbtest::Make(engine, &roms);
    // Channel 1 from unit 0 to unit FFh, full level, both sides.
    opnbtest::Regs(*chip, {{0x101, 0x3F}, {0x108, 0xDF}, {0x110, 0x00}, {0x118, 0x00}, {0x120, 0xFF},
                           {0x128, 0x00}, {0x100, 0x01}});
    ExpectRate(Heard(*chip), fs / (2 * h), 0);
  }
}

}  // namespace

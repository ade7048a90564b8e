// The envelope generator of every FM chip family on every engine, at every
// rate fast enough to measure in a test: attack, decay and release times to
// -6 dB and -20 dB of one carrier, measured from the rendered output and
// compared with the rate rule of the chips' manuals.
//
// The rule, shared by the OPM, OPN, OPL and OPLL (they differ in the step of
// the attenuation counter, the envelope clock and one shift): rate R = 4s + m
// (the register's rate doubled or quadrupled, plus the key-scale rate)
// advances the attenuation on one envelope clock in 2^(base - s); there it
// adds 1 on 4 + m of every 8 (from s = base every clock, from s = base + 1
// by b = 2^(s - base - 1) or 2b, 2b on 2m of every 8), so that on average
// 2^(s - base) x (4 + m) / 8 units a clock. The attack takes
// ceil((level + 1) x step / div) off the level at the same points.
//
//             unit      counter  clock                 base  div
//   OPM       3/32 dB   0-1023   FM sample / 3         11    16
//   OPN       3/32 dB   0-1023   FM sample / 3         11    16
//   OPL       3/16 dB   0-511    FM sample             12    8
//   OPLL      3/8 dB    0-255    FM sample             13    4
//
// Times are held within 10 % plus a millisecond (the block the level is
// measured over) plus one period of the rate's envelope clock (where the
// counter stands at key-on is not known).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sound/pitch/chip_render.h"
#include "tests/sound/pitch/fm_chips.h"

namespace {

using pitchtest::Fm;
using pitchtest::FmChip;

constexpr int kRate = 44100;

struct EgRule {
  double fs;        // FM sample rate
  int clock_div;    // FM samples per envelope clock
  int base;         // rate shift base
  double unit_db;   // attenuation step
  int max_level;    // silent level
  int attack_div;   // attack divisor
  // The fmsyn engines count the envelope down in whole output frames and
  // start the count afresh at each step: a step waits for the next frame.
  bool whole_frames = false;
  // Attack steps at each advance (the emu OPLL takes four, each of 1/16).
  int attack_steps = 1;
};

// The increment of cycle c (0-7) of rate class s, fraction m.
int Increment(const EgRule& e, int s, int m, int c) {
  static constexpr int kOnes[4][8] = {
      {1, 0, 1, 0, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 0}};
  static constexpr int kDoubles[4][8] = {
      {1, 1, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 2, 1, 1, 1}, {2, 1, 2, 1, 2, 1, 2, 1}, {2, 2, 2, 1, 2, 2, 2, 1}};
  if (s <= e.base) return kOnes[m][c];
  return kDoubles[m][c] << (s - e.base - 1);
}

// Envelope clocks between two advances of rate class s.
int Period(const EgRule& e, int s) { return s < e.base ? 1 << (e.base - s) : 1; }

double ClockSeconds(const EgRule& e) { return e.clock_div / e.fs; }

// Seconds between two advances of rate class s. The fmsyn count is 2047 x
// 3 x 128 less 2^s (2047 from s = 11) times the clock ratio (FM rate /
// output rate, 7 fraction bits) a frame.
double CycleSeconds(const EgRule& e, int s) {
  if (!e.whole_frames) return Period(e, s) * ClockSeconds(e);
  const double ratio = std::lround(e.fs * 128 / kRate);
  const double speed = s < 11 ? std::ldexp(1.0, s) : 2047;
  return std::ceil(2047.0 * 3 * 128 / (speed * ratio)) / kRate;
}

// Seconds for a decay (or release) at rate r to fall `db` below its start.
double DecaySeconds(const EgRule& e, int r, double db) {
  const int s = r / 4, m = r % 4;
  const double per_cycle = std::ldexp(4 + m, std::max(s, e.base) - e.base) / 8;
  return db / e.unit_db / per_cycle * CycleSeconds(e, s);
}

// Seconds for an attack at rate r from silence to `db` below full level.
double AttackSeconds(const EgRule& e, int r, double db) {
  const int s = r / 4, m = r % 4;
  const double target = db / e.unit_db;
  int level = e.max_level, cycles = 0;
  while (level > target) {
    const int inc = Increment(e, s, m, cycles++ & 7);
    for (int k = 0; k < e.attack_steps && level > target; ++k)
      level -= (int(level + 1) * inc + e.attack_div - 1) / e.attack_div;
  }
  // Key-on falls anywhere within the first cycle: half of it on average.
  return (cycles - 0.5) * CycleSeconds(e, s);
}

// ---- measuring ----------------------------------------------------------------------

constexpr size_t kBlock = 32;

std::vector<double> BlockRms(const std::vector<double>& x) {
  std::vector<double> r;
  for (size_t i = 0; i + kBlock <= x.size(); i += kBlock) {
    double sum = 0, mean = 0;
    for (size_t j = 0; j < kBlock; ++j) mean += x[i + j];
    mean /= kBlock;
    for (size_t j = 0; j < kBlock; ++j) sum += (x[i + j] - mean) * (x[i + j] - mean);
    r.push_back(std::sqrt(sum / kBlock));
  }
  return r;
}

// The time (seconds from the first block's start) at which the level passes
// `threshold`, falling or rising, interpolated in dB between block centres;
// -1 when it never does.
double Crossing(const std::vector<double>& rms, double threshold, bool falling) {
  auto db = [](double v) { return 20 * std::log10(std::max(v, 1e-3)); };
  // A fall starts at the peak of the first blocks.
  size_t start = 0;
  if (falling)
    for (size_t i = 1; i < std::min<size_t>(4, rms.size()); ++i)
      if (rms[i] > rms[start]) start = i;
  for (size_t i = start; i < rms.size(); ++i) {
    const bool past = falling ? rms[i] < threshold : rms[i] >= threshold;
    if (!past) continue;
    double at = double(i);
    if (i > start) {
      const double a = db(rms[i - 1]), b = db(rms[i]), t = db(threshold);
      if (a != b) at = double(i - 1) + std::clamp((t - a) / (b - a), 0.0, 1.0);
    }
    return (at + 0.5) * kBlock / kRate;
  }
  return -1;
}

// ---- the chip families --------------------------------------------------------------

// One voice: a carrier at about 3 kHz on channel 0 with the other operators
// silent, its key-scale rate `ksr`, keyed or released.
struct Voice {
  int ksr;
  std::function<void(const FmChip&, int ar, int dr, int sl, int rr)> set;
  std::function<void(const FmChip&, bool on)> key;
};

struct Family {
  std::string name;
  Fm chip;
  int engine;
  uint32_t clock;
  EgRule rule;
  int rate_scale;  // the rate registers' factor: 2 (OPM, OPN) or 4 (OPL, OPLL)
  int ar_max, rr_add;
  std::vector<Voice> voices;
  // The deepest level timed: the fmx YM2612 keeps the chip's 9-bit DAC with
  // its crossover step, which lifts a tone 20 dB down by about a decibel.
  double deepest = 20;
};

// YM2151 channel 0, C2 only (KS 0: key-scale rate = key code >> 5).
Voice OpmVoice(int kc, int mul) {
  return {kc >> 5,
          [kc, mul](const FmChip& c, int ar, int dr, int sl, int rr) {
            for (auto [r, v] : {std::pair{0x20, 0xC7}, {0x60, 0x7F}, {0x68, 0x7F}, {0x70, 0x7F}, {0x78, 0x00},
                                {0x58, mul}, {0x28, kc}, {0x30, 0}, {0x98, ar}, {0xB8, dr}, {0xD8, 0},
                                {0xF8, sl << 4 | rr}})
              c.Reg(0, r, v);
          },
          [](const FmChip& c, bool on) { c.Reg(0, 0x08, on ? 0x78 : 0x00); }};
}

// OPN channel 0, operator 4 only (KS 0: key-scale rate = block/note >> 3,
// block/note = 4 x block + the note bits of F-number bits 10-7).
Voice OpnVoice(int block, int fnum, int mul) {
  const int f11 = fnum >> 10 & 1, f10 = fnum >> 9 & 1, f9 = fnum >> 8 & 1, f8 = fnum >> 7 & 1;
  const int n3 = (f11 & (f10 | f9 | f8)) | ((1 - f11) & f10 & f9 & f8);
  const int bn = 4 * block + 2 * f11 + n3;
  return {bn >> 3,
          [block, fnum, mul](const FmChip& c, int ar, int dr, int sl, int rr) {
            for (auto [r, v] : {std::pair{0xB0, 0x07}, {0xB4, 0xC0}, {0x40, 0x7F}, {0x44, 0x7F}, {0x48, 0x7F},
                                {0x4C, 0x00}, {0x3C, mul}, {0x5C, ar}, {0x6C, dr}, {0x7C, 0}, {0x8C, sl << 4 | rr},
                                {0x9C, 0}, {0xA4, block << 3 | fnum >> 8}, {0xA0, fnum & 0xFF}})
              c.Reg(0, r, v);
          },
          [](const FmChip& c, bool on) { c.Reg(0, 0x28, on ? 0xF0 : 0x00); }};
}

// OPL channel 0's carrier, the modulator at TL 63; KSR set: key-scale rate
// = 2 x block + F-number bit 9.
Voice OplVoice(int block, int fnum, int mul) {
  return {2 * block + (fnum >> 9),
          [block, fnum, mul](const FmChip& c, int ar, int dr, int sl, int rr) {
            for (auto [r, v] : {std::pair{0x20, 0x30 | mul}, {0x23, 0x30 | mul}, {0x40, 0x3F}, {0x43, 0x00},
                                {0x60, 0xF0}, {0x63, ar << 4 | dr}, {0x80, 0x0F}, {0x83, sl << 4 | rr},
                                {0xC0, 0x30}, {0xA0, fnum & 0xFF}, {0xB0, block << 2 | fnum >> 8}})
              c.Reg(0, r, v);
          },
          [block, fnum](const FmChip& c, bool on) { c.Reg(0, 0xB0, (on ? 0x20 : 0) | block << 2 | fnum >> 8); }};
}

// YM2413 channel 0 on the user instrument, its modulator at TL 63; KSR set:
// key-scale rate = 2 x block + F-number bit 8.
Voice OpllVoice(int block, int fnum, int mul) {
  return {2 * block + (fnum >> 8),
          [block, fnum, mul](const FmChip& c, int ar, int dr, int sl, int rr) {
            for (auto [r, v] : {std::pair{0x00, 0x30 | mul}, {0x01, 0x30 | mul}, {0x02, 0x3F}, {0x03, 0x00},
                                {0x04, 0xF0}, {0x05, ar << 4 | dr}, {0x06, 0x0F}, {0x07, sl << 4 | rr},
                                {0x30, 0x00}, {0x10, fnum & 0xFF}, {0x20, block << 1 | fnum >> 8}})
              c.Reg(0, r, v);
          },
          [block, fnum](const FmChip& c, bool on) { c.Reg(0, 0x20, (on ? 0x10 : 0) | block << 1 | fnum >> 8); }};
}

std::vector<Family> Families() {
  std::vector<Family> f;
  for (int e : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_EMU, SS_ENGINE_FMX}) {
    const EgRule opm = {3579545 / 64.0, 3, 11, 96.0 / 1024, 1023, 16, e == SS_ENGINE_FMSYN};
    f.push_back({"YM2151_" + pitchtest::EngineName("YM2151", e), Fm::kYM2151, e, 3579545, opm, 2, 31, 2,
                 {OpmVoice(0x4A, 8), OpmVoice(0x6A, 2)}});
  }
  for (int e : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC, SS_ENGINE_FMX}) {
    const EgRule opn = {3993600 / 72.0, 3, 11, 96.0 / 1024, 1023, 16, e == SS_ENGINE_FMSYN};
    f.push_back({"YM2203_" + pitchtest::EngineName("YM2203", e), Fm::kYM2203, e, 3993600, opn, 2, 31, 2,
                 {OpnVoice(5, 1164, 3), OpnVoice(6, 1164, 2)}});
    const EgRule opna = {7987200 / 144.0, 3, 11, 96.0 / 1024, 1023, 16, e == SS_ENGINE_FMSYN};
    f.push_back({"YM2608_" + pitchtest::EngineName("YM2608", e), Fm::kYM2608, e, 7987200, opna, 2, 31, 2,
                 {OpnVoice(5, 1164, 3), OpnVoice(6, 1164, 2)}});
    const EgRule opn2 = {7670453 / 144.0, 3, 11, 96.0 / 1024, 1023, 16, e == SS_ENGINE_FMSYN};
    f.push_back({"YM2612_" + pitchtest::EngineName("YM2612", e), Fm::kYM2612, e, 7670453, opn2, 2, 31, 2,
                 {OpnVoice(5, 1164, 3), OpnVoice(6, 1164, 2)}, e == SS_ENGINE_FMX ? 6.0 : 20.0});
  }
  const std::vector<Voice> opl_voices = {OplVoice(4, 0x1FF, 8), OplVoice(4, 0x200, 8), OplVoice(5, 0x1FF, 4),
                                         OplVoice(5, 0x200, 4)};
  f.push_back({"YM3812", Fm::kYM3812, -1, 3579545, {3579545 / 72.0, 1, 12, 96.0 / 512, 511, 8}, 4, 15, 0,
               opl_voices});
  f.push_back({"YMF262", Fm::kYMF262, -1, 14318180, {14318180 / 288.0, 1, 12, 96.0 / 512, 511, 8}, 4, 15, 0,
               opl_voices});
  // The emu OPLL keeps the chip's 7-bit envelope (an attack starts 48 dB
  // down) and attacks in four steps of 1/16 at each advance.
  for (int e : {SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC})
    f.push_back({"YM2413_" + pitchtest::EngineName("YM2413", e), Fm::kYM2413, e, 3579545,
                 e == SS_ENGINE_CLASSIC ? EgRule{3579545 / 72.0, 1, 13, 96.0 / 256, 255, 4}
                                        : EgRule{3579545 / 72.0, 1, 13, 48.0 / 128, 127, 16, false, 4},
                 4, 15, 0,
                 {OpllVoice(4, 0x0FF, 8), OpllVoice(4, 0x100, 8), OpllVoice(5, 0x0FF, 4), OpllVoice(5, 0x100, 4)}});
  return f;
}

std::string FamilyName(const ::testing::TestParamInfo<Family>& info) { return info.param.name; }

// The rates a test can time: at least a few milliseconds to -20 dB (-6 dB
// for the slow ones), at most a second.
constexpr double kShortest = 0.004, kLongest = 1.0;

double Allowed(const EgRule& e, int r, double expected) {
  return 0.10 * expected + 0.001 + CycleSeconds(e, r / 4);
}

class FmEnvelope : public ::testing::TestWithParam<Family> {
 protected:
  // Renders `seconds` from key-on (or from key-off after a held note).
  std::vector<double> Run(const Voice& v, int ar, int dr, int sl, int rr, bool release, double seconds) {
    const Family& fam = GetParam();
    const FmChip c = pitchtest::MakeFm(fam.chip, fam.engine, fam.clock, kRate);
    v.set(c, ar, dr, sl, rr);
    v.key(c, true);
    if (release) {
      pitchtest::RenderMono(*c.chip, kRate / 50);
      v.key(c, false);
    }
    return BlockRms(pitchtest::RenderMono(*c.chip, unsigned(seconds * kRate)));
  }

  // Times one stretch of the envelope at every register value whose rate
  // can be timed; `rate_of` maps a register value and a voice's key-scale
  // rate to the rate, `expect` gives the time to a level.
  void Sweep(const char* what, int max_value, const std::function<int(int value, int ksr)>& rate_of,
             const std::function<double(int rate, double db)>& expect,
             const std::function<std::vector<double>(const Voice&, int value, double seconds)>& run,
             bool falling, int* timed) {
    const Family& fam = GetParam();
    for (const Voice& v : fam.voices) {
      // Full level: the median block of a held note with an instant attack.
      std::vector<double> held = Run(v, fam.ar_max, 0, 0, 15, false, 0.05);
      held.erase(held.begin(), held.begin() + 10);
      std::nth_element(held.begin(), held.begin() + held.size() / 2, held.end());
      const double full = held[held.size() / 2];
      for (int value = 1; value <= max_value; ++value) {
        const int r = rate_of(value, v.ksr);
        if (r > 63) continue;
        for (double db : {fam.deepest, 6.0}) {
          const double t = expect(r, db);
          if (t < kShortest || t > kLongest) continue;
          const std::vector<double> rms = run(v, value, 1.3 * t + 0.03);
          const double got = Crossing(rms, full * std::pow(10.0, -db / 20), falling);
          EXPECT_NEAR(got, t, Allowed(fam.rule, r, t))
              << what << " register " << value << " (rate " << r << ") to -" << db << " dB: " << 1000 * got
              << " ms, the rule gives " << 1000 * t << " ms";
          ++*timed;
          break;  // -6 dB only where -20 dB takes too long
        }
      }
    }
  }
};

TEST_P(FmEnvelope, AttackDecayAndReleaseTimesFollowTheRateRule) {
  const Family& fam = GetParam();
  const EgRule& e = fam.rule;
  const int k = fam.rate_scale;
  int attacks = 0, decays = 0, releases = 0;
  // Attack at AR, no decay.
  Sweep("attack", fam.ar_max - 1, [k](int v, int ksr) { return k * v + ksr; },
        [&e](int r, double db) { return AttackSeconds(e, r, db); },
        [&](const Voice& v, int ar, double s) { return Run(v, ar, 0, 0, 15, false, s); }, false, &attacks);
  // Decay at DR from an instant attack toward the lowest sustain level.
  Sweep("decay", fam.ar_max, [k](int v, int ksr) { return k * v + ksr; },
        [&e](int r, double db) { return DecaySeconds(e, r, db); },
        [&](const Voice& v, int dr, double s) { return Run(v, fam.ar_max, dr, 15, 15, false, s); }, true, &decays);
  // Release at RR (rate 4 RR + 2 on the OPM and OPN) after a held note.
  Sweep("release", 15, [&fam](int v, int ksr) { return 4 * v + fam.rr_add + ksr; },
        [&e](int r, double db) { return DecaySeconds(e, r, db); },
        [&](const Voice& v, int rr, double s) { return Run(v, fam.ar_max, 0, 0, rr, true, s); }, true, &releases);
  EXPECT_GE(attacks, 10);
  EXPECT_GE(decays, 10);
  EXPECT_GE(releases, 4);
}

// Rows show by name in failure messages.
void PrintTo(const Family& row, std::ostream* os) { *os << FamilyName(::testing::TestParamInfo<Family>(row, 0)); }

INSTANTIATE_TEST_SUITE_P(Table, FmEnvelope, ::testing::ValuesIn(Families()), FamilyName);

}  // namespace

/*
 * Drives the YM2151 core through its registers and judges it by the samples it renders, by
 * operator state and by the status flags. A typical test makes a chip, loads voices with
 * SetOperator or SingleOperator, sets the key with KeyOn and renders sample by sample; Frequency,
 * Peak or SecondsUntil then turn the result into a number to compare. Voices are loaded before the
 * key-on because the fastest attack acts within that very write. The tests share no chip, so they
 * may run in any order.
 */
#include "classic/sound/ym2151.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kClock = 3579545;
constexpr uint32_t kRate = 44100;

// The state is released with std::free, so the default deleter of unique_ptr, which uses delete,
// would not do.
struct ChipFree {
  void operator()(ym2151_state* chip) const { std::free(chip); }
};
using Chip = std::unique_ptr<ym2151_state, ChipFree>;

Chip MakeChip(uint32_t clock = kClock, uint32_t rate = kRate) {
  return Chip(ym2151_init(clock, rate));
}

// The order of the register banks and of the oper array: operator k of channel ch is oper[4 * ch +
// k], so oper[3] is C2 of channel 0. The key-on register uses a different bit order.
enum Op { M1 = 0, M2 = 1, C1 = 2, C2 = 3 };

// The defaults make an operator that is keyed but inaudible: total level 127, the fastest attack,
// no decay and the fastest release. Tests change only what they examine.
struct Voice {
  int tl = 127, ar = 31, d1r = 0, d1l = 0, d2r = 0, rr = 15;
  int mul = 1, dt1 = 0, ks = 0, dt2 = 0;
  bool am = false;
};

void SetOperator(ym2151_state* chip, int ch, int op, const Voice& v) {
  // The four operators of a channel lie 8 registers apart. C2 of channel 2 gives 2 + 24 = 26, so
  // its total level is at 0x60 + 26 = 0x7A.
  const int r = ch + 8 * op;
  ym2151_write_reg(chip, 0x40 + r, (v.dt1 << 4) | v.mul);
  ym2151_write_reg(chip, 0x60 + r, v.tl);
  ym2151_write_reg(chip, 0x80 + r, (v.ks << 6) | v.ar);
  ym2151_write_reg(chip, 0xA0 + r, (v.am ? 0x80 : 0) | v.d1r);
  ym2151_write_reg(chip, 0xC0 + r, (v.dt2 << 6) | v.d2r);
  ym2151_write_reg(chip, 0xE0 + r, (v.d1l << 4) | v.rr);
}

// Channel `ch` on both outputs with algorithm 7 and only `op` audible.
void SingleOperator(ym2151_state* chip, int ch, int op, const Voice& v, int kc, int kf = 0) {
  // 0xC0 turns on both outputs and leaves feedback at 0. With algorithm 7 the operators do not
  // modulate each other, so what is heard is `op` alone.
  ym2151_write_reg(chip, 0x20 + ch, 0xC0 | 7);
  for (int k = 0; k < 4; ++k) SetOperator(chip, ch, k, k == op ? v : Voice{});
  ym2151_write_reg(chip, 0x28 + ch, kc);
  // The key fraction sits in the upper six bits: 32, half a semitone, is written as 0x80.
  ym2151_write_reg(chip, 0x30 + ch, kf << 2);
}

// Bits 3-6 select operators and the low bits the channel; 0x78 keys all four. An operator whose
// bit is 0 is keyed off by the same write, which is how KeyOff works.
void KeyOn(ym2151_state* chip, int ch, int slots = 0x78) { ym2151_write_reg(chip, 0x08, slots | ch); }
void KeyOff(ym2151_state* chip, int ch) { ym2151_write_reg(chip, 0x08, ch); }

struct Stereo {
  std::vector<double> left, right;
};

// The front end's way: one call per output sample.
Stereo Render(ym2151_state* chip, int n) {
  Stereo s;
  s.left.reserve(n);
  s.right.reserve(n);
  for (int i = 0; i < n; ++i) {
    int32_t l = 0, r = 0;
    int32_t* out[2] = {&l, &r};
    ym2151_update(chip, out, 1);
    s.left.push_back(l);
    s.right.push_back(r);
  }
  return s;
}

// Frequency from rising zero crossings, interpolated between samples.
double Frequency(const std::vector<double>& x, double rate) {
  // A crossing time is at least 0, so -1 can mark that none has been found yet.
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      // Samples of -1 at 9 and 3 at 10 put the crossing at 9 + 1/4 = 9.25. The divisor cannot be
      // 0, because the left sample is below zero and the right one is not.
      double t = (i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  // One period needs two crossings. Silence gives 0, which Cents turns into minus infinity, so a
  // comparison with a pitch fails instead of passing by chance.
  if (crossings < 2) return 0;
  // n crossings enclose n - 1 periods.
  return (crossings - 1) * rate / (last - first);
}

// `from` skips the start of the sound; an empty range gives 0.
double Peak(const std::vector<double>& x, size_t from = 0) {
  double p = 0;
  for (size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
  return p;
}

double Cents(double f, double ref) { return 1200.0 * std::log2(f / ref); }

// --- Tables and set-up -----------------------------------------------------

TEST(Ym2151Init, ZeroRateMeansCdRateAndStateIsReset) {
  Chip chip = MakeChip(kClock, 0);
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->sample_rate, 44100u);
  // The timer advances by the number of chip samples per output sample, about 1.27 here, and
  // overflows at 3. That makes one envelope tick every 3 x 64 = 192 clocks.
  EXPECT_EQ(chip->eg_timer_overflow, 3u << 16);
  // (clock / 64) scaled to the output rate, 16.16 and 10 fraction bits.
  EXPECT_EQ(chip->eg_timer_add, static_cast<uint32_t>(kClock / 64.0 * 65536 / 44100));
  EXPECT_EQ(chip->lfo_timer_add, static_cast<uint32_t>(kClock / 64.0 * 1024 / 44100));
  for (const ym2151_operator& op : chip->oper) {
    EXPECT_EQ(op.volume, 1023);
    EXPECT_EQ(op.state, YM2151_EG_OFF);
    // Index 768 is the lowest note: the table starts with one extra octave below it, which pitch
    // modulation can reach.
    EXPECT_EQ(op.kc_i, 768u);
  }
  EXPECT_EQ(chip->noise_f, chip->noise_tab[0]);
}

TEST(Ym2151Init, SilentAfterReset) {
  Chip chip = MakeChip();
  Stereo s = Render(chip.get(), 2000);
  EXPECT_EQ(Peak(s.left), 0);
  EXPECT_EQ(Peak(s.right), 0);
}

TEST(Ym2151Tables, FrequencyOctavesAndRepeatedEdges) {
  Chip chip = MakeChip();
  const uint32_t* f = chip->freq;
  // An octave has 768 entries, 64 to each semitone. Steps of 97 pick eight entries spread over it,
  // from 0 to 679.
  for (int i = 0; i < 768; i += 97) {
    // Each octave from 2 up doubles the one below (within the rounding of
    // the step to the output rate); octaves 0 and 1 lose what a shift drops
    // at the chip's own rate, so they are at most half the octave above.
    for (int j = 2; j < 7; ++j)
      EXPECT_NEAR(double(f[768 + (j + 1) * 768 + i]), 2.0 * f[768 + j * 768 + i], 2.0) << j;
    EXPECT_LE(f[768 + 768 + i], f[768 + 2 * 768 + i] / 2 + 1);
    EXPECT_LE(f[768 + i], f[768 + 768 + i] / 2 + 1);
    EXPECT_EQ(f[i], f[768]);                                // octave below: lowest note
    EXPECT_EQ(f[768 + 8 * 768 + 2 * i], f[768 + 8 * 768 - 1]);  // above: highest note
  }
  // Detune 4-7 are the negatives of 0-3; detune 0 is zero.
  for (int kc = 0; kc < 32; ++kc) {
    // The detune table has eight rows, one per detune value, with 32 key codes in each.
    EXPECT_EQ(chip->dt1_freq[kc], 0);
    for (int dt = 1; dt < 4; ++dt) EXPECT_EQ(chip->dt1_freq[32 * (dt + 4) + kc], -chip->dt1_freq[32 * dt + kc]);
  }
  EXPECT_GT(chip->dt1_freq[32 * 3 + 31], chip->dt1_freq[32 * 1 + 31]);
}

// --- Pitch -----------------------------------------------------------------

TEST(Ym2151Pitch, KeyCode4AIsConcertA) {
  Chip chip = MakeChip();
  Voice v;
  v.tl = 0;
  SingleOperator(chip.get(), 0, C2, v, 0x4A);
  // 0x40 is the key bit of C2, the operator that SingleOperator made audible.
  KeyOn(chip.get(), 0, 0x40);
  Stereo s = Render(chip.get(), kRate);
  EXPECT_NEAR(Cents(Frequency(s.left, kRate), 440.0), 0.0, 5.0);
  EXPECT_GT(Peak(s.left), 7000);
  // Both output bits are set, so the two sides must agree to the last bit.
  EXPECT_EQ(s.left, s.right);
}

TEST(Ym2151Pitch, OctavesMultipleDetune2AndKeyFraction) {
  // The low four bits of the key code are the note and the bits above them the octave, so 0x3A and
  // 0x5A are an octave either side of 0x4A. Detune 2 adds table steps of 1/768 octave: 384 is 600
  // cents and 608 is 950.
  struct Case {
    int kc, kf, mul, dt2;
    double hz;
  } cases[] = {
      {0x3A, 0, 1, 0, 220.0},
      {0x5A, 0, 1, 0, 880.0},
      {0x4A, 0, 2, 0, 880.0},
      {0x4A, 0, 0, 0, 220.0},                          // MUL 0 is one half
      {0x4A, 0, 3, 0, 1320.0},
      {0x4A, 32, 1, 0, 440.0 * std::pow(2.0, 0.5 / 12)},  // half a semitone
      {0x4A, 0, 1, 1, 440.0 * std::pow(2.0, 384 / 768.0)},
      {0x4A, 0, 1, 3, 440.0 * std::pow(2.0, 608 / 768.0)},
      {0x4D, 0, 1, 0, 440.0 * std::pow(2.0, 2 / 12.0)},  // B
      {0x4E, 0, 1, 0, 440.0 * std::pow(2.0, 3 / 12.0)},  // C above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kc " << c.kc << " kf " << c.kf << " mul " << c.mul << " dt2 " << c.dt2);
    Chip chip = MakeChip();
    Voice v;
    v.tl = 0;
    v.mul = c.mul;
    v.dt2 = c.dt2;
    // Channel 3 is used, so the register offsets of a channel other than 0 are exercised too.
    SingleOperator(chip.get(), 3, C2, v, c.kc, c.kf);
    KeyOn(chip.get(), 3, 0x40);
    Stereo s = Render(chip.get(), kRate / 2);
    EXPECT_NEAR(Cents(Frequency(s.left, kRate), c.hz), 0.0, 5.0);
  }
}

TEST(Ym2151Level, TotalLevelStepsAreThreeQuartersOfADecibel) {
  // Full scale 8168; every 8 TL steps (6 dB) halve it; at attenuation 832 and
  // above the operator is not computed.
  const struct {
    // A total level step is 8 attenuation units of 96 / 1024 dB each. Level 103 gives 824, just
    // below the cut-off at 832, and still peaks at 1; level 104 gives 832 and is silent.
    int tl;
    double peak;
  } cases[] = {{0, 8168}, {8, 4084}, {16, 2042}, {64, 31}, {103, 1}, {104, 0}, {127, 0}};
  for (const auto& c : cases) {
    Chip chip = MakeChip();
    Voice v;
    v.tl = c.tl;
    SingleOperator(chip.get(), 0, C2, v, 0x4A);
    KeyOn(chip.get(), 0, 0x40);
    // 400 samples are about four periods of 440 Hz, enough for the sine to reach its highest
    // value.
    EXPECT_EQ(Peak(Render(chip.get(), 400).left), c.peak) << "tl " << c.tl;
  }
  Chip chip = MakeChip();
  Voice v;
  v.tl = 1;
  SingleOperator(chip.get(), 0, C2, v, 0x4A);
  KeyOn(chip.get(), 0, 0x40);
  EXPECT_NEAR(20 * std::log10(Peak(Render(chip.get(), 400).left) / 8168), -0.75, 0.05);
}

TEST(Ym2151Pitch, UnusedNotesRepeatTheirNeighbours) {
  Chip chip = MakeChip();
  // A key code write recomputes the operator's phase step at once, so it can be read back without
  // rendering.
  auto incr = [&](int kc) {
    ym2151_write_reg(chip.get(), 0x28, kc);
    return chip->oper[3].freq;
  };
  SetOperator(chip.get(), 0, C2, Voice{});
  // The last comparison reaches into the next octave, 0x6F against 0x70, so the loop stops before
  // octave 7, where the next code would be 0x80.
  for (int oct = 0; oct < 7; ++oct) {
    const int base = oct << 4;
    EXPECT_EQ(incr(base + 3), incr(base + 4));
    EXPECT_EQ(incr(base + 7), incr(base + 8));
    EXPECT_EQ(incr(base + 11), incr(base + 12));
    EXPECT_EQ(incr(base + 15), incr(base + 16));
    // Guards against a table in which every note is the same, which would pass the equalities
    // above.
    EXPECT_LT(incr(base + 2), incr(base + 4));
  }
}

TEST(Ym2151Pitch, TwoInstancesAtDifferentClocksRenderIndependently) {
  Chip a = MakeChip(3579545, kRate);
  Chip b = MakeChip(4000000, 48000);
  Chip a_alone = MakeChip(3579545, kRate);
  Voice v;
  v.tl = 0;
  for (ym2151_state* c : {a.get(), b.get(), a_alone.get()}) {
    SingleOperator(c, 2, C2, v, 0x4A);
    KeyOn(c, 2, 0x40);
  }
  // Interleave the two chips sample by sample.
  std::vector<double> la, lb;
  // Both chips write into the same l and r, which are not cleared between the calls. The samples
  // come out right only because an update overwrites its outputs and does not add to them.
  for (int i = 0; i < 20000; ++i) {
    int32_t l = 0, r = 0;
    int32_t* out[2] = {&l, &r};
    ym2151_update(a.get(), out, 1);
    la.push_back(l);
    ym2151_update(b.get(), out, 1);
    lb.push_back(l);
  }
  // The third chip has the same settings and runs undisturbed; any state shared between instances
  // would make the two outputs differ.
  EXPECT_EQ(Render(a_alone.get(), 20000).left, la);
  EXPECT_NEAR(Cents(Frequency(la, kRate), 440.0), 0.0, 5.0);
  // The step follows the clock, so the same key code sounds higher: 440 x 4,000,000 / 3,579,545 =
  // 491.7 Hz.
  EXPECT_NEAR(Cents(Frequency(lb, 48000), 440.0 * 4000000 / 3579545), 0.0, 5.0);
}

// --- Keying, pan, mute -----------------------------------------------------

TEST(Ym2151Key, KeyOnWhileKeyedKeepsPhaseAndEnvelope) {
  Chip chip = MakeChip();
  Voice v;
  v.tl = 0;
  // A slow attack, so that the operator is still rising after 500 samples and a restart would
  // show.
  v.ar = 10;
  SingleOperator(chip.get(), 0, C2, v, 0x4A);
  KeyOn(chip.get(), 0, 0x40);
  Render(chip.get(), 500);
  const ym2151_operator before = chip->oper[3];
  ASSERT_EQ(before.state, YM2151_EG_ATT);
  // No key-off came in between, so this write must change nothing. Only after the release below
  // does a key-on start again from phase 0.
  KeyOn(chip.get(), 0, 0x40);
  EXPECT_EQ(chip->oper[3].phase, before.phase);
  EXPECT_EQ(chip->oper[3].volume, before.volume);
  KeyOff(chip.get(), 0);
  EXPECT_EQ(chip->oper[3].state, YM2151_EG_REL);
  KeyOn(chip.get(), 0, 0x40);
  EXPECT_EQ(chip->oper[3].state, YM2151_EG_ATT);
  EXPECT_EQ(chip->oper[3].phase, 0u);
}

TEST(Ym2151Key, SlotBitsAddressM1C1M2C2) {
  // The key bits run M1, C1, M2, C2 while the register banks run M1, M2, C1, C2, so bit 0x10
  // belongs to index 2 and bit 0x20 to index 1.
  const struct {
    int bit, op;
  } cases[] = {{0x08, M1}, {0x10, C1}, {0x20, M2}, {0x40, C2}};
  for (const auto& c : cases) {
    Chip chip = MakeChip();
    KeyOn(chip.get(), 5, c.bit);
    // Channel 5 starts at operator 4 x 5 = 20. The key must be on for the selected operator and
    // off for the other three.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(chip->oper[20 + k].key, k == c.op ? 1u : 0u) << c.bit;
  }
}

TEST(Ym2151Output, PanEnablesAndMuteMask) {
  Chip chip = MakeChip();
  Voice v;
  v.tl = 0;
  SingleOperator(chip.get(), 0, C2, v, 0x4A);
  SingleOperator(chip.get(), 1, C2, v, 0x5A);
  ym2151_write_reg(chip.get(), 0x20, 0x40 | 7);  // channel 1 left only
  ym2151_write_reg(chip.get(), 0x21, 0x80 | 7);  // channel 2 right only
  KeyOn(chip.get(), 0, 0x40);
  KeyOn(chip.get(), 1, 0x40);
  Stereo s = Render(chip.get(), 8000);
  EXPECT_NEAR(Frequency(s.left, kRate), 440, 2);
  EXPECT_NEAR(Frequency(s.right, kRate), 880, 4);
  // Bit n of the mask mutes the channel with index n. Bit 1 is the channel heard on the right, so
  // the left side must go on.
  ym2151_set_mute_mask(chip.get(), 1 << 1);
  s = Render(chip.get(), 2000);
  EXPECT_GT(Peak(s.left), 0);
  EXPECT_EQ(Peak(s.right), 0);
}

TEST(Ym2151Output, FeedbackAndModulationChangeTheTimbre) {
  // A carrier alone is a sine; M1 modulating C2 (algorithm 4 pairs M1-C1) or
  // feedback on M1 adds energy away from the fundamental.
  auto render = [](int connect, int m1_tl, int fb) {
    Chip chip = MakeChip();
    Voice car;
    car.tl = 0;
    Voice mod;
    mod.tl = m1_tl;
    ym2151_write_reg(chip.get(), 0x20, 0xC0 | (fb << 3) | connect);
    SetOperator(chip.get(), 0, M1, mod);
    SetOperator(chip.get(), 0, M2, Voice{});
    SetOperator(chip.get(), 0, C1, connect == 7 ? Voice{} : car);
    SetOperator(chip.get(), 0, C2, Voice{});
    ym2151_write_reg(chip.get(), 0x28, 0x4A);
    KeyOn(chip.get(), 0);
    return Render(chip.get(), 4410).left;
  };
  auto crossings = [](const std::vector<double>& x) {
    int n = 0;
    // Counts sign changes in both directions. 4,410 samples are a tenth of a second, so a 440 Hz
    // sine has 44 periods and about 88 changes; added partials bring more.
    for (size_t i = 1; i < x.size(); ++i) n += (x[i - 1] < 0) != (x[i] < 0);
    return n;
  };
  const int pure = crossings(render(4, 127, 0));           // C1 alone
  const int modulated = crossings(render(4, 0, 0));        // M1 -> C1
  const int feedback = crossings(render(7, 0, 7));         // M1 alone, full feedback
  const int no_feedback = crossings(render(7, 0, 0));      // M1 alone
  EXPECT_NEAR(pure, 88, 3);
  EXPECT_NEAR(no_feedback, 88, 3);
  EXPECT_GT(modulated, pure + 20);
  // Feedback need not add crossings, so only a different count is asked for.
  EXPECT_NE(feedback, no_feedback);
}

// Renders channel 0 with algorithm `alg` and only the operators in `on` at TL 0.
std::vector<double> RenderOperators(int alg, std::initializer_list<int> on) {
  // Operators outside `on` are keyed as well but stay at total level 127, so they neither sound
  // nor modulate.
  Chip chip = MakeChip();
  ym2151_write_reg(chip.get(), 0x20, 0xC0 | alg);
  for (int k = 0; k < 4; ++k) {
    Voice v;
    for (int o : on) if (o == k) v.tl = 0;
    v.mul = 1 + k;  // distinct partials so that sums and products differ
    SetOperator(chip.get(), 0, k, v);
  }
  ym2151_write_reg(chip.get(), 0x28, 0x4A);
  KeyOn(chip.get(), 0);
  return Render(chip.get(), 2000).left;
}

TEST(Ym2151Algorithm, CarriersReachTheOutput) {
  const struct {
    int alg;
    bool carrier[4];  // M1, M2, C1, C2
  } cases[] = {
      {0, {false, false, false, true}}, {1, {false, false, false, true}},
      {2, {false, false, false, true}}, {3, {false, false, false, true}},
      {4, {false, false, true, true}},  {5, {false, true, true, true}},
      {6, {false, true, true, true}},   {7, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    for (int k = 0; k < 4; ++k) {
      // A modulator on its own has no audible carrier to act on, so its peak is exactly 0, while a
      // carrier comes close to full scale.
      const double peak = Peak(RenderOperators(c.alg, {k}));
      if (c.carrier[k]) EXPECT_GT(peak, 7000) << "alg " << c.alg << " op " << k;
      else EXPECT_EQ(peak, 0) << "alg " << c.alg << " op " << k;
    }
  }
}

TEST(Ym2151Algorithm, ModulatorsReachOnlyTheirTargets) {
  const struct {
    int alg, mod, car;
    bool modulates;
  } cases[] = {
      {0, M2, C2, true},  {0, M1, C2, false}, {0, C1, C2, false},
      {1, M2, C2, true},  {1, M1, C2, false}, {1, C1, C2, false},
      {2, M1, C2, true},  {2, M2, C2, true},  {2, C1, C2, false},
      {3, C1, C2, true},  {3, M2, C2, true},  {3, M1, C2, false},
      {4, M1, C1, true},  {4, M2, C2, true},  {4, M1, C2, false}, {4, M2, C1, false},
      {5, M1, M2, true},  {5, M1, C1, true},  {5, M1, C2, true},
      {6, M1, C1, true},  {6, M1, M2, false}, {6, M1, C2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "alg " << c.alg << " " << c.mod << "->" << c.car);
    const std::vector<double> alone = RenderOperators(c.alg, {c.car});
    // Operators between the two stay silent, which cuts a longer chain. Algorithm 0 therefore
    // shows a change of C2 from M2 only, and M1, which is not directly connected to it, leaves the
    // output identical.
    const std::vector<double> both = RenderOperators(c.alg, {c.mod, c.car});
    if (c.modulates) EXPECT_NE(both, alone);
    else EXPECT_EQ(both, alone);
  }
  // Algorithm 7 adds its four carriers.
  std::vector<double> sum(2000, 0.0);
  for (int k = 0; k < 4; ++k) {
    std::vector<double> one = RenderOperators(7, {k});
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += one[i];
  }
  // The sum matches exactly, so the mix neither rounds nor limits here. Four peaks of 8168 come to
  // at most 32,672.
  EXPECT_EQ(RenderOperators(7, {M1, M2, C1, C2}), sum);
}

// --- Timers ------------------------------------------------------------------

int SamplesUntilStatus(ym2151_state* chip, uint32_t bit, int limit) {
  // Counts from 1, so the result is the number of samples rendered when the flag is first seen; -1
  // means it did not appear within the limit.
  for (int i = 1; i <= limit; ++i) {
    Render(chip, 1);
    if (ym2151_status(chip) & bit) return i;
  }
  return -1;
}

TEST(Ym2151Timer, TimerAPeriodFollowsRegister) {
  for (int ta : {0, 256, 1000, 1023}) {
    SCOPED_TRACE(ta);
    Chip chip = MakeChip();
    // The ten-bit value is split: the upper eight bits go to 0x10 and the lower two to 0x11. 1000
    // becomes 250 and 0.
    ym2151_write_reg(chip.get(), 0x10, ta >> 2);
    ym2151_write_reg(chip.get(), 0x11, ta & 3);
    // A value of 1000 leaves 24 counts of 64 clocks, 0.43 ms or 18.9 output samples. 0 gives 807
    // samples and 1023 less than one.
    const double period = 64.0 * (1024 - ta) / kClock;
    EXPECT_DOUBLE_EQ(ym2151_timer_a_period(chip.get()), period);
    ym2151_write_reg(chip.get(), 0x14, 0x05);  // load A, flag A enabled
    const int n = SamplesUntilStatus(chip.get(), 1, 10000);
    EXPECT_NEAR(n, period * kRate, 1.0);
    ym2151_write_reg(chip.get(), 0x14, 0x15);  // reset flag A, keep running
    EXPECT_EQ(ym2151_status(chip.get()) & 1, 0u);
    // The timer kept running when its flag was reset, so the next expiry again comes one period
    // later.
    EXPECT_NEAR(SamplesUntilStatus(chip.get(), 1, 10000), period * kRate, 1.0);
  }
}

TEST(Ym2151Timer, TimerBPeriodFollowsRegister) {
  for (int tb : {0, 128, 250}) {
    SCOPED_TRACE(tb);
    Chip chip = MakeChip();
    ym2151_write_reg(chip.get(), 0x12, tb);
    // Each count of timer B is 1,024 clocks: 250 leaves 6 counts, 1.7 ms or 75.7 samples, and 0
    // takes about 3,230 samples.
    const double period = 1024.0 * (256 - tb) / kClock;
    EXPECT_DOUBLE_EQ(ym2151_timer_b_period(chip.get()), period);
    ym2151_write_reg(chip.get(), 0x14, 0x0A);  // load B, flag B enabled
    EXPECT_NEAR(SamplesUntilStatus(chip.get(), 2, 10000), period * kRate, 1.0);
    EXPECT_EQ(ym2151_status(chip.get()) & 1, 0u);
    // Bit 5 resets flag B while the timer stays loaded and enabled. Nothing is rendered before the
    // status is read, so the flag cannot have come back.
    ym2151_write_reg(chip.get(), 0x14, 0x2A);
    EXPECT_EQ(ym2151_status(chip.get()), 0u);
  }
}

TEST(Ym2151Timer, FlagNeedsItsEnableAndStoppedTimerNeverExpires) {
  Chip chip = MakeChip();
  // The low two bits stay 0, so the value is 1020 and the period 256 clocks, about 3.2 samples.
  // 200 samples would see some 63 expiries if the flag were let through.
  ym2151_write_reg(chip.get(), 0x10, 0xFF);
  ym2151_write_reg(chip.get(), 0x14, 0x01);  // running, flag not enabled
  EXPECT_EQ(SamplesUntilStatus(chip.get(), 1, 200), -1);
  ym2151_write_reg(chip.get(), 0x14, 0x04);  // enabled, stopped
  EXPECT_EQ(SamplesUntilStatus(chip.get(), 1, 200), -1);
}

TEST(Ym2151Timer, CsmKeysM1OnEveryTimerAOverflow) {
  Chip chip = MakeChip();
  Voice v;
  v.tl = 0;
  v.rr = 15;
  SingleOperator(chip.get(), 0, M1, v, 0x4A);
  const int ta = 1024 - 100;  // 6400 clocks = ~78.8 samples
  ym2151_write_reg(chip.get(), 0x10, ta >> 2);
  ym2151_write_reg(chip.get(), 0x11, ta & 3);
  // Bit 7 turns on CSM and bit 0 starts timer A; the enable for flag A stays off.
  ym2151_write_reg(chip.get(), 0x14, 0x81);
  // A key-on starts an attack from phase 0 and comes only at an overflow. The
  // CSM key bit is cleared by the envelope tick of the following sample, so
  // an overflow whose next sample has no tick leaves it set and the next
  // overflow does not restart the operator.
  const double period = 6400.0 * kRate / kClock;
  std::vector<int> key_ons;
  uint32_t prev_key = 0;
  // 800 samples cover ten overflows of 78.8 samples. Some of them start no new attack, so the test
  // asks for no more than four key-ons.
  for (int i = 0; i < 800; ++i) {
    Render(chip.get(), 1);
    uint32_t key = chip->oper[0].key;
    // Bit 1 is the key set by CSM. Only its rising edge counts, since the bit can stay set over
    // several samples.
    if ((key & 2) && !(prev_key & 2)) {
      key_ons.push_back(i + 1);
      EXPECT_EQ(chip->oper[0].state, YM2151_EG_DEC);  // AR 31: attack done at once
    }
    prev_key = key;
    EXPECT_EQ(chip->oper[1].key | chip->oper[2].key | chip->oper[3].key, 0u);
  }
  ASSERT_GE(key_ons.size(), 4u);
  for (int at : key_ons) {
    const double overflows = at / period;
    // Dividing by the period must give nearly a whole number; 1.5 / period allows an error of 1.5
    // samples.
    EXPECT_NEAR(overflows, std::round(overflows), 1.5 / period) << at;
  }
  // The enable bit governs the flag alone: the overflows keyed the operator without it.
  EXPECT_EQ(ym2151_status(chip.get()), 0u);  // flag A was not enabled
}

// --- Envelope ------------------------------------------------------------------

// Seconds from key-on until operator C2 of channel 0 reaches `state` (or its
// volume reaches `level` in decay).
double SecondsUntil(ym2151_state* chip, bool (*done)(const ym2151_operator&), double limit_s) {
  const int limit = static_cast<int>(limit_s * kRate);
  for (int i = 1; i <= limit; ++i) {
    Render(chip, 1);
    if (done(chip->oper[3])) return static_cast<double>(i) / kRate;
  }
  return -1;
}

// The envelope counter ticks at clock / 192. Effective rates 4n + r (n < 12)
// step every 2^(11 - n) ticks with 4, 5, 6 or 7 increments in 8 steps;
// rate 48 steps by 1 every tick, rate 56 by 4; times are for 0 -> 1023.
TEST(Ym2151Envelope, DecayAndReleaseTimesFollowTheRateTable) {
  // One tick is 53.6 microseconds, about 2.4 output samples.
  const double tick = 192.0 / kClock;
  struct Case {
    int d2r, rr, ks, kc;
    double seconds;  // from the increments table at that rate
  } cases[] = {
      {14, 0, 0, 0, 1023 / 0.5 * 16 * tick},   // rate 60: shift 4, row 0
      {15, 0, 0, 0, 1023 / 0.75 * 16 * tick},  // rate 62: shift 4, row 2
      {20, 0, 0, 0, 1023 / 0.5 * 2 * tick},    // rate 72: shift 1
      {24, 0, 0, 0, 1023 * tick},              // rate 80: one per tick
      {28, 0, 0, 0, 1023 / 4.0 * tick},        // rate 88
      {10, 0, 3, 0x4E, 1023 / 0.875 * 4 * tick},  // rate 52 + KC 0x4E >> 2 = 71: shift 2, row 3
      {0, 8, 0, 0, 1023 / 0.75 * 8 * tick},    // release rate 66: shift 3, row 2
      {0, 12, 0, 0, 1023 / 1.5 * tick},        // release rate 82
      {0, 15, 0, 0, 1023 / 8.0 * tick},        // release rate 94
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "d2r " << c.d2r << " rr " << c.rr << " ks " << c.ks);
    Chip chip = MakeChip();
    Voice v;
    v.tl = 0;
    v.ar = 31;
    // With sustain level 0 the first decay is over at once, so the whole way from 0 to 1023 runs
    // at the second decay's rate.
    v.d1l = 0;
    v.d1r = 0;
    v.d2r = c.d2r;
    v.rr = c.rr;
    v.ks = c.ks;
    SingleOperator(chip.get(), 0, C2, v, c.kc);
    KeyOn(chip.get(), 0, 0x40);
    // For a release the note first stands at full volume, held by D2R 0, so that the fall measured
    // after the key-off starts at exactly 0.
    if (c.rr) {
      Render(chip.get(), 100);
      ASSERT_EQ(chip->oper[3].volume, 0);
      KeyOff(chip.get(), 0);
    }
    const double t = SecondsUntil(chip.get(), [](const ym2151_operator& op) { return op.state == YM2151_EG_OFF; }, 10);
    // Two per cent covers the position of the first tick within its step; the two extra samples
    // matter for the short cases, such as 6.9 ms at rate 94.
    EXPECT_NEAR(t, c.seconds, c.seconds * 0.02 + 2.0 / kRate);
  }
}

TEST(Ym2151Envelope, FirstDecayStopsAtSustainLevel) {
  Chip chip = MakeChip();
  Voice v;
  v.tl = 0;
  v.d1r = 24;  // rate 80: one step per tick
  v.d1l = 4;   // 4 * 32 = 128, -12 dB
  SingleOperator(chip.get(), 0, C2, v, 0);
  KeyOn(chip.get(), 0, 0x40);
  const double t = SecondsUntil(chip.get(), [](const ym2151_operator& op) { return op.state == YM2151_EG_SUS; }, 1);
  EXPECT_NEAR(t, 128 * 192.0 / kClock, 2.0 / kRate);
  // Renders long past the end of the first decay, so a level that still crept on would show.
  Render(chip.get(), 20000);
  EXPECT_EQ(chip->oper[3].volume, 128);  // D2R 0 holds it
}

TEST(Ym2151Envelope, AttackTimeHalvesPerRateStepAndTopRateIsInstant) {
  // Answers in three ways: 0 when the key-on itself brought the volume to 0, the time in seconds
  // otherwise, and -1 when 20 seconds were not enough.
  auto attack_seconds = [](int ar, int ks, int kc) {
    Chip chip = MakeChip();
    Voice v;
    v.tl = 0;
    v.ar = ar;
    v.ks = ks;
    SingleOperator(chip.get(), 0, C2, v, kc);
    KeyOn(chip.get(), 0, 0x40);
    if (chip->oper[3].volume == 0) return 0.0;
    return SecondsUntil(chip.get(), [](const ym2151_operator& op) { return op.volume == 0; }, 20);
  };
  EXPECT_EQ(attack_seconds(31, 0, 0), 0.0);
  // Attack rate 30 alone gives 32 + 60 = 92, which still takes time. Key scaling 3 adds the key
  // code over 4, 0x7E >> 2 = 31, for 123.
  EXPECT_EQ(attack_seconds(30, 3, 0x7E), 0.0);  // 92 + 31 is past the top rate
  EXPECT_GT(attack_seconds(30, 0, 0), 0.0);
  double prev = attack_seconds(12, 0, 0);
  // Two steps of AR are four effective rates, which halves the ticks between increments: AR 12 is
  // rate 56 and AR 14 rate 60.
  for (int ar = 14; ar <= 22; ar += 2) {
    double t = attack_seconds(ar, 0, 0);
    EXPECT_NEAR(prev / t, 2.0, 0.25) << "ar " << ar;
    prev = t;
  }
  EXPECT_LT(attack_seconds(0, 0, 0), 0.0);  // AR 0 never rises
}

// --- LFO and noise -----------------------------------------------------------

TEST(Ym2151Lfo, HeldSquareWithFullPmShiftsByAlmostEightSemitones) {
  Chip chip = MakeChip();
  Voice v;
  v.tl = 0;
  SingleOperator(chip.get(), 0, C2, v, 0x4A);
  ym2151_write_reg(chip.get(), 0x38, 0x70);  // PMS 7
  // Bit 7 selects the pitch depth of this register; without it the same address sets the amplitude
  // depth.
  ym2151_write_reg(chip.get(), 0x19, 0x80 | 127);
  ym2151_write_reg(chip.get(), 0x1B, 1);     // square
  ym2151_write_reg(chip.get(), 0x01, 2);     // hold the LFO at phase 0
  KeyOn(chip.get(), 0, 0x40);
  Stereo s = Render(chip.get(), kRate / 2);
  // The held square gives 127, which PMS 7 multiplies by 4: 508 table steps of 1/64 semitone, or
  // 794 cents above 440 Hz.
  EXPECT_NEAR(Cents(Frequency(s.left, kRate), 440.0), 508 * 100 / 64.0, 5.0);
  EXPECT_EQ(chip->lfp, 127);
}

TEST(Ym2151Lfo, PmReachesTheRepeatedOctaves) {
  // Lowest and highest key codes with PMS 7 index the extra octaves, where the
  // increment is the edge note's.
  for (int kc : {0x00, 0x7E}) {
    Chip chip = MakeChip();
    SetOperator(chip.get(), 0, C2, Voice{});
    ym2151_write_reg(chip.get(), 0x28, kc);
    ym2151_write_reg(chip.get(), 0x38, 0x70);
    ym2151_write_reg(chip.get(), 0x19, 0x80 | 127);
    ym2151_write_reg(chip.get(), 0x1B, 1);
    ym2151_write_reg(chip.get(), 0x01, 2);
    const uint32_t p0 = chip->oper[3].phase;
    Render(chip.get(), 1);
    // The phase moves on without a key-on, so one sample shows the step. Unsigned subtraction
    // gives the right difference even if the phase wraps.
    const uint32_t step = chip->oper[3].phase - p0;
    const uint32_t up = chip->oper[3].kc_i + 508;
    // The voice has MUL 1 and no detune, so the step is the table entry itself.
    EXPECT_EQ(step, chip->freq[up]) << kc;
  }
}

TEST(Ym2151Lfo, AmplitudeModulationDepth) {
  // Held saw at phase 0: amplitude 255, AMD 127 -> 253; AMS 1 adds 253 / 1024 of
  // 96 dB (about 23.7 dB), AMS 3 four times that (silence).
  auto peak = [](int ams, bool enable) {
    // An operator follows the amplitude LFO only if its own enable bit is set; with `enable` false
    // the channel's sensitivity must have no effect.
    Chip chip = MakeChip();
    Voice v;
    v.tl = 0;
    v.am = enable;
    SingleOperator(chip.get(), 0, C2, v, 0x4A);
    ym2151_write_reg(chip.get(), 0x38, ams);
    ym2151_write_reg(chip.get(), 0x19, 127);
    ym2151_write_reg(chip.get(), 0x01, 2);
    KeyOn(chip.get(), 0, 0x40);
    return Peak(Render(chip.get(), 2000).left, 100);
  };
  const double full = peak(0, true);
  EXPECT_EQ(peak(1, false), full);
  // 253 units of 96 / 1024 dB are 23.7 dB. AMS 3 makes it 4 x 253 = 1012 units, past the 832 at
  // which an operator falls silent.
  EXPECT_NEAR(20 * std::log10(peak(1, true) / full), -253 * 96.0 / 1024, 0.5);
  EXPECT_EQ(peak(3, true), 0);
}

TEST(Ym2151Lfo, FrequencyRegisterRestartsTimerAndTestBitHoldsPhase) {
  Chip chip = MakeChip();
  ym2151_write_reg(chip.get(), 0x18, 0xFF);
  Render(chip.get(), 1000);
  EXPECT_NE(chip->lfo_phase, 0u);
  // The same value is written again: the write restarts the timer even though the rate does not
  // change.
  ym2151_write_reg(chip.get(), 0x18, 0xFF);
  EXPECT_EQ(chip->lfo_timer, 0u);
  ym2151_write_reg(chip.get(), 0x01, 2);
  // The test bit clears the phase at the write, before any sample is rendered, and then holds it
  // until it is taken back.
  EXPECT_EQ(chip->lfo_phase, 0u);
  Render(chip.get(), 1000);
  EXPECT_EQ(chip->lfo_phase, 0u);
  ym2151_write_reg(chip.get(), 0x01, 0);
  Render(chip.get(), 1000);
  EXPECT_NE(chip->lfo_phase, 0u);
}

TEST(Ym2151Lfo, FastestRateIsAbout53Hz) {
  // 0xFF: a step every 8 ticks of clock/64, 31/16 phase steps each; 256 a cycle.
  Chip chip = MakeChip();
  ym2151_write_reg(chip.get(), 0x18, 0xFF);
  uint32_t steps = 0, prev = chip->lfo_phase;
  for (uint32_t i = 0; i < kRate; ++i) {
    Render(chip.get(), 1);
    // The phase runs from 0 to 255 and wraps, so the difference is masked: from 250 to 3 counts as
    // 9 steps.
    steps += (chip->lfo_phase - prev) & 255;
    prev = chip->lfo_phase;
  }
  // One second was rendered, so the steps over 256 are the frequency in Hz: 55,930 / 8 x 31 / 16 /
  // 256 = 52.9.
  EXPECT_NEAR(steps / 256.0, kClock / 64.0 / 8 * 31 / 16 / 256, 0.5);
}

TEST(Ym2151Noise, Channel8NoiseIsTwiceInvertedEnvelope) {
  for (int tl : {0, 32}) {
    Chip chip = MakeChip();
    Voice v;
    v.tl = tl;
    SingleOperator(chip.get(), 7, C2, v, 0x4A);
    ym2151_write_reg(chip.get(), 0x0F, 0x80 | 0x1F);
    KeyOn(chip.get(), 7, 0x40);
    Stereo s = Render(chip.get(), 4000);
    // The noise bit sets the sign and the envelope the size. Total level 0 gives 2 x 1023 = 2046,
    // and 32 gives 2 x (1023 - 256) = 1534.
    const double level = 2.0 * (1023 - tl * 8);
    int pos = 0, neg = 0;
    // The first ten samples are passed over; from there on the output may take just the two
    // values, plus and minus `level`.
    for (size_t i = 10; i < s.left.size(); ++i) {
      ASSERT_EQ(std::fabs(s.left[i]), level) << i;
      (s.left[i] > 0 ? pos : neg)++;
    }
    EXPECT_GT(pos, 1000);
    EXPECT_GT(neg, 1000);
  }
}

TEST(Ym2151Noise, NoiseFrequencyRegisterSetsTheShiftRate) {
  auto changes = [](int nfrq) {
    Chip chip = MakeChip();
    Voice v;
    v.tl = 0;
    SingleOperator(chip.get(), 7, C2, v, 0x4A);
    ym2151_write_reg(chip.get(), 0x0F, 0x80 | nfrq);
    KeyOn(chip.get(), 7, 0x40);
    std::vector<double> x = Render(chip.get(), kRate).left;
    int n = 0;
    // Starts at 11 so that the first comparison is between samples 10 and 11, behind the start of
    // the sound.
    for (size_t i = 11; i < x.size(); ++i) n += x[i] != x[i - 1];
    return n;
  };
  // Random bits: sign changes at half the shift rate (capped by the output rate).
  const double shifts0 = kClock / 64.0 * 2 / 32;  // NFRQ 0: clock / 1024
  // 3,496 shifts a second give about 1,748 changes, as a random bit differs from the one before it
  // half the time. The tolerance is a tenth of that.
  EXPECT_NEAR(changes(0), shifts0 / 2, shifts0 * 0.05);
  // The higher rates come near or above the output rate, where changes are lost between samples,
  // so only their order is checked.
  EXPECT_GT(changes(30), changes(16));
  EXPECT_GT(changes(16), changes(0));
}

TEST(Ym2151Noise, NoiseOffLeavesChannel8AnFmVoice) {
  Chip chip = MakeChip();
  Voice v;
  v.tl = 0;
  SingleOperator(chip.get(), 7, C2, v, 0x4A);
  // The noise rate is at its highest but bit 7 is clear, so the channel must still play its tone.
  ym2151_write_reg(chip.get(), 0x0F, 0x1F);
  KeyOn(chip.get(), 7, 0x40);
  EXPECT_NEAR(Frequency(Render(chip.get(), 8000).left, kRate), 440, 2);
}

TEST(Ym2151Registers, ControlOutputBitsAreKept) {
  Chip chip = MakeChip();
  // One register holds two things: the top two bits of 0xC2 are the control outputs, giving 3, and
  // the low two select the LFO waveform, giving 2.
  ym2151_write_reg(chip.get(), 0x1B, 0xC2);
  EXPECT_EQ(ym2151_ct_bits(chip.get()), 3);
  EXPECT_EQ(chip->lfo_wsel, 2);
}

}  // namespace

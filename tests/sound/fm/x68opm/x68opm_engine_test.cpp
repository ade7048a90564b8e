#include "sound/fm/engines/x68opm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound/fm/engines/x68opm_engine.h"
#include "tests/sound/chips/signal.h"
#include "tests/sound/fm/ym2151/opm_fixture.h"

namespace {

using opmtest::kClock;
using opmtest::kRate;
constexpr double kOpmRate = kClock >> 6;  // 55,930 OPM samples per second

struct Engine {
  x68opm_holder h;
  Engine(int rate = kRate, uint32_t clock = kClock) {
    EXPECT_EQ(x68opm_start(&h, rate, 1, 5, 0), X68OPM_OK);
    EXPECT_EQ(x68opm_opm_clock(&h, clock), X68OPM_OK);
    EXPECT_EQ(x68opm_reset(&h), X68OPM_OK);
  }
  ~Engine() { x68opm_free(&h); }
  x68opm_engine& e() { return *h.engine; }

  void Reg(int r, int v) {
    x68opm_opm_reg(&h, r);
    x68opm_opm_poke(&h, v);
  }
  // Renders until every queued write has run.
  void Flush() {
    int16_t frame[2];
    while (e().pending.load()) x68opm_get_pcm(&h, frame, 1);
  }
  std::pair<std::vector<double>, std::vector<double>> Stereo(int frames) {
    std::vector<int16_t> buf(2 * size_t(frames));
    EXPECT_EQ(x68opm_get_pcm(&h, buf.data(), frames), X68OPM_OK);
    std::vector<double> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
    for (size_t i = 0; i < size_t(frames); ++i) l[i] = buf[2 * i], r[i] = buf[2 * i + 1];
    return {l, r};
  }
  std::vector<double> Render(int frames) { return Stereo(frames).first; }

  // Channel c: connection 7, only M1 sounding (TL 0) with the given
  // envelope; the other three operators at TL 127.
  void Sine(int c, int kc, int mul = 1, int feedback = 0, int ar = 31, int d1r = 0, int d1l = 0,
            int rr = 15, int ks = 0) {
    Reg(0x20 + c, 0xC0 | (feedback << 3) | 7);
    Reg(0x28 + c, kc);
    Reg(0x30 + c, 0);
    for (int op : {0x00, 0x08, 0x10, 0x18}) {
      Reg(0x40 + op + c, op ? 1 : mul);
      Reg(0x60 + op + c, op ? 127 : 0);
      Reg(0x80 + op + c, (ks << 6) | ar);
      Reg(0xA0 + op + c, d1r);
      Reg(0xC0 + op + c, 0);
      Reg(0xE0 + op + c, (d1l << 4) | rr);
    }
  }
  void KeyOn(int c, int slots = 0x08) { Reg(0x08, slots | c); }
  void KeyOff(int c) { Reg(0x08, c); }
};

// OPM steps the engine has run after `frames` output frames from reset.
long OpmSteps(long frames) { return long(std::ceil(frames * kOpmRate / kRate)); }

TEST(X68Opm, KeyCodeGivesThePitch) {
  struct Case {
    int kc, kf, mul, dt2;
    double hz;
  } cases[] = {
      {0x4A, 0, 1, 0, 440.0},                               // A4
      {0x3A, 0, 1, 0, 220.0},                               // an octave down
      {0x4E, 0, 1, 0, 440.0 * std::exp2(3 / 12.0)},        // C5
      {0x4A, 0x80, 1, 0, 440.0 * std::exp2(0.5 / 12.0)},   // KF 32/64 semitone
      {0x4A, 0, 2, 0, 880.0},                               // MUL 2
      {0x4A, 0, 0, 0, 220.0},                               // MUL 0 halves
      {0x4A, 0, 1, 1, 440.0 * std::exp2(6 / 12.0)},        // DT2 1: 384/64 semitones
  };
  for (const Case& c : cases) {
    Engine e;
    e.Sine(0, c.kc, c.mul);
    e.Reg(0x30, c.kf);
    e.Reg(0xC0, c.dt2 << 6);
    e.KeyOn(0);
    e.Flush();
    const double f = opmtest::PeakFrequency(e.Render(65536), kRate);
    EXPECT_NEAR(opmtest::Cents(f, c.hz), 0.0, 3.0) << "KC " << c.kc << " KF " << c.kf;
  }
}

TEST(X68Opm, PhaseIncrementTableFollowsTheChip) {
  const auto& t = x68opm::tables();
  const int first[8] = {1299, 1300, 1301, 1302, 1303, 1304, 1305, 1306};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(t.base[k], first[k]);
  EXPECT_EQ(t.base[64], 1376);
  EXPECT_EQ(t.base[128], 1458);
  EXPECT_EQ(t.base[767], 2593);
  for (int k = 1; k < x68opm::kOctaveSteps; ++k) EXPECT_GT(t.base[k], t.base[k - 1]) << k;
  EXPECT_EQ(t.sine[256], 4096);
  EXPECT_EQ(t.amp[1024 - x68opm::kAmpLow], 1024);
  EXPECT_EQ(t.amp[16 - x68opm::kAmpLow], 0);
}

TEST(X68Opm, DetuneRowFollowsTheKeyCode) {
  struct Case {
    int kc, dt1;
    int row, column;
    bool negative;
  } cases[] = {
      {0x7F, 3, 32, 3, false},  // row 32 is all zero
      {0x7E, 3, 31, 3, false}, {0x7C, 3, 31, 3, false}, {0x7B, 3, 31, 3, false},
      {0x00, 3, 0, 3, false},  {0x4A, 2, 18, 2, false}, {0x4A, 6, 18, 2, true},
  };
  for (const Case& c : cases) {
    Engine e;
    e.Reg(0x28, c.kc);
    e.Reg(0x40, c.dt1 << 4 | 1);
    e.Flush();
    const int64_t v = (int64_t(x68opm::kDetune[c.row][c.column]) << 6) * (kClock >> 6);
    const int64_t scaled = (v + kRate / 2) / kRate;
    EXPECT_EQ(e.e().ch[0].op[x68opm::kM1].dt1_value, c.negative ? -scaled : scaled) << c.kc;
  }
}

TEST(X68Opm, FullLevelSineAndInvertedOutput) {
  Engine e;
  e.Sine(0, 0x4A);
  e.KeyOn(0);
  e.Flush();
  const auto x = e.Render(8192);
  // One carrier at TL 0: 4096 x 1024 >> 10 = 4096.
  const double peak = *std::max_element(x.begin(), x.end());
  EXPECT_NEAR(peak, 4096, 8);
  EXPECT_NEAR(sigtest::AcRms(x), 4096 / std::sqrt(2.0), 30);
  // Every 8 TL steps is 6 dB.
  e.Reg(0x60, 8);
  e.Flush();
  EXPECT_NEAR(sigtest::Db(sigtest::AcRms(e.Render(8192)) / sigtest::AcRms(x)), -6.02, 0.2);
}

TEST(X68Opm, PanMasksAndChannelMute) {
  Engine e;
  e.Sine(0, 0x4A);
  e.Sine(1, 0x5A);
  e.Reg(0x21, 0x47);  // channel 1 left only
  e.KeyOn(0);
  e.KeyOn(1);
  e.Flush();
  auto [l, r] = e.Stereo(8192);
  EXPECT_GT(sigtest::ToneAmplitude(l, kRate, 880), 1000);
  EXPECT_LT(sigtest::ToneAmplitude(r, kRate, 880), 5);
  EXPECT_GT(sigtest::ToneAmplitude(r, kRate, 440), 1000);

  x68opm_set_mask(&e.h, 0x01);
  auto [ml, mr] = e.Stereo(8192);
  EXPECT_LT(sigtest::ToneAmplitude(ml, kRate, 440), 5);
  EXPECT_GT(sigtest::ToneAmplitude(ml, kRate, 880), 1000);
  EXPECT_EQ(sigtest::PeakToPeak(mr), 0);
}

TEST(X68Opm, ResetLeavesEveryChannelSilent) {
  Engine e;
  // Keyed with loud operators but no pan bits: nothing reaches the output.
  for (int op : {0x00, 0x08, 0x10, 0x18}) e.Reg(0x60 + op, 0);
  e.Reg(0x80, 31);
  e.KeyOn(0, 0x78);
  e.Flush();
  EXPECT_EQ(sigtest::PeakToPeak(e.Render(4096)), 0);
}

TEST(X68Opm, OutputClampsAtPlusMinus32767) {
  Engine e;
  for (int c = 0; c < 8; ++c) {
    e.Reg(0x20 + c, 0xC7);
    e.Reg(0x28 + c, 0x4A);
    for (int op : {0x00, 0x08, 0x10, 0x18}) {
      e.Reg(0x60 + op + c, 0);
      e.Reg(0x80 + op + c, 31);
    }
  }
  // Keyed a write apart, so that the 32 operators stay nearly in phase.
  for (int c = 0; c < 8; ++c) e.KeyOn(c, 0x78);
  e.Flush();
  const auto x = e.Render(4096);
  EXPECT_EQ(*std::max_element(x.begin(), x.end()), 32767);
  EXPECT_EQ(*std::min_element(x.begin(), x.end()), -32767);
}

TEST(X68Opm, FeedbackAddsHarmonics) {
  auto second_harmonic_db = [](int feedback) {
    Engine e;
    e.Sine(0, 0x4A, 1, feedback);
    e.KeyOn(0);
    e.Flush();
    const auto x = e.Render(16384);
    const double f = opmtest::PeakFrequency(x, kRate, 16384);
    return sigtest::Db(sigtest::ToneAmplitude(x, kRate, 2 * f) / sigtest::ToneAmplitude(x, kRate, f));
  };
  EXPECT_LT(second_harmonic_db(0), -60);
  EXPECT_GT(second_harmonic_db(4), -40);
  EXPECT_GT(second_harmonic_db(7), -40);
  Engine e;
  e.Reg(0x20, 0xC0 | (7 << 3));
  e.Reg(0x21, 0xC0);
  e.Flush();
  EXPECT_EQ(e.e().ch[0].fb_shift, 2);
  EXPECT_EQ(e.e().ch[1].fb_shift, 31);
  EXPECT_EQ(e.e().ch[1].fb_mask, 0);
}

// Connection 0 chains all four: with the last operator silenced no output;
// connection 4 has two carriers.
TEST(X68Opm, ConnectionsChooseTheCarriers) {
  struct Case {
    int connection;
    int silent_op;  // register offset of the operator at TL 127
    bool audible;
  } cases[] = {{0, 0x18, false}, {0, 0x00, true}, {4, 0x18, true},
               {4, 0x10, true},  {7, 0x00, true}, {3, 0x18, false}};
  for (const Case& c : cases) {
    Engine e;
    e.Reg(0x20, 0xC0 | c.connection);
    e.Reg(0x28, 0x4A);
    for (int op : {0x00, 0x08, 0x10, 0x18}) {
      e.Reg(0x60 + op, op == c.silent_op ? 127 : 20);
      e.Reg(0x80 + op, 31);
    }
    e.KeyOn(0, 0x78);
    e.Flush();
    const double rms = sigtest::AcRms(e.Render(4096));
    if (c.audible)
      EXPECT_GT(rms, 50) << "connection " << c.connection;
    else
      EXPECT_LT(rms, 1) << "connection " << c.connection;
  }
}

// Decay and release: the level moves step / 8 units every mask + 1
// envelope ticks (one tick per three OPM samples); 320 units are 30 dB.
TEST(X68Opm, EnvelopeRatesFollowTheRateTable) {
  struct Case {
    const char* what;
    int d1r, rr, ks, kc;
    double mask, step;
  } cases[] = {
      // Key scaling adds (KC + 1) >> (5 - KS): 2 for KC 0x4A at KS 0.
      {"D1R 16", 16, 15, 0, 0x4A, 7, 6},        // rate index 34
      {"D1R 20", 20, 15, 0, 0x4A, 1, 6},        // index 42
      {"D1R 24", 24, 15, 0, 0x4A, 0, 12},       // index 50
      {"D1R 16 KS 3", 16, 15, 3, 0x4A, 0, 12},  // index 32 + 18
      {"RR 8", 0, 8, 0, 0x4A, 7, 8},            // release index 32 + 2 + 2
  };
  for (const Case& c : cases) {
    Engine e;
    e.Sine(0, c.kc, 4, 0, 31, c.d1r, 15, c.rr, c.ks);  // MUL 4: 1760 Hz
    e.KeyOn(0);
    e.Flush();
    if (c.d1r == 0) {
      e.Render(2048);
      e.KeyOff(0);
      e.Flush();
    }
    const auto x = e.Render(int(kRate));
    const auto peaks = opmtest::BlockPeaks(x);
    const double ticks = 320.0 / (c.step / 8.0) * (c.mask + 1.0);
    const double expected = ticks * 3.0 / kOpmRate;
    const double measured = opmtest::TimeToLevel(peaks, peaks[0], -30.1, true);
    EXPECT_NEAR(measured, expected, expected * 0.05 + 0.001) << c.what;
  }
}

TEST(X68Opm, AttackRateSetsTheRiseTime) {
  // MUL 15 (6.6 kHz) so that blocks of 8 frames hold a crest.
  auto rise = [](int ar) {
    Engine e;
    e.Sine(0, 0x4A, 15, 0, ar);
    e.KeyOn(0);
    e.Flush();
    const auto peaks = opmtest::BlockPeaks(e.Render(kRate / 2), 8);
    return opmtest::TimeToLevel(peaks, 4096, -1.0, false, 8);
  };
  EXPECT_LT(rise(31), 0.0005);  // rate index above 61: at once
  // AR 23 (index 48: step 8 every tick): each tick the level falls by
  // (level + 1) / 16 rounded up, 63 ticks from 1024 to 10 (-1 dB).
  const double ar23 = rise(23);
  EXPECT_NEAR(ar23, 63 * 3 / kOpmRate, 0.1 * 63 * 3 / kOpmRate + 8.0 / kRate);
  const double ar20 = rise(20), ar16 = rise(16);
  EXPECT_GT(ar20, ar23);
  EXPECT_GT(ar16, 2 * ar20);
  // AR 0 never starts.
  Engine e;
  e.Sine(0, 0x4A, 1, 0, 0);
  e.KeyOn(0);
  e.Flush();
  EXPECT_EQ(sigtest::PeakToPeak(e.Render(4096)), 0);
}

TEST(X68Opm, KeyOnRestartsOnlyAfterKeyOff) {
  Engine e;
  e.Sine(0, 0x4A, 1, 0, 31, 20, 15, 15);
  e.KeyOn(0);
  e.Flush();
  e.Render(2000);
  const x68opm::Operator& m1 = e.e().ch[0].op[x68opm::kM1];
  const int level = m1.level;
  EXPECT_GT(level, 0);
  EXPECT_EQ(m1.state, x68opm::kDecay);
  e.KeyOn(0);  // already keyed: nothing restarts
  e.Flush();
  EXPECT_GE(m1.level, level);
  e.KeyOff(0);
  e.Flush();
  EXPECT_EQ(m1.state, x68opm::kRelease);
  e.Render(4000);  // RR 15 falls to the maximum
  EXPECT_EQ(m1.state, x68opm::kReleaseMax);
  EXPECT_EQ(m1.level, 1024);
  EXPECT_EQ(sigtest::PeakToPeak(e.Render(1000)), 0);
  e.KeyOn(0);
  e.Flush();
  EXPECT_EQ(m1.state, x68opm::kDecay);  // AR 31 reaches level 0 in one step
  EXPECT_GT(sigtest::AcRms(e.Render(1000)), 1000);
}

TEST(X68Opm, TimersCountOpmSamplesAndCallOnce) {
  Engine e;
  int calls = 0;
  x68opm_opm_int(&e.h, [](void* n) { ++*static_cast<int*>(n); }, &calls);
  e.Reg(0x10, (1024 - 100) >> 2);  // timer A: 100 OPM samples
  e.Reg(0x11, (1024 - 100) & 3);
  e.Reg(0x12, 250);                // timer B: 6 x 16 = 96 OPM samples
  e.Reg(0x14, 0x0F);
  EXPECT_EQ(e.e().ta_count, 100);
  EXPECT_EQ(e.e().tb_count, 96);
  // 74 frames run 94 OPM steps, 75 run 96, 78 run 99, 79 run 101.
  ASSERT_EQ(OpmSteps(75), 96);
  ASSERT_EQ(OpmSteps(79), 101);
  e.Render(74);
  EXPECT_EQ(x68opm_opm_peek(&e.h), 0);
  e.Render(1);
  EXPECT_EQ(x68opm_opm_peek(&e.h), 2);
  EXPECT_EQ(calls, 1);
  e.Render(3);
  EXPECT_EQ(x68opm_opm_peek(&e.h), 2);
  e.Render(1);
  EXPECT_EQ(x68opm_opm_peek(&e.h), 3);
  EXPECT_EQ(calls, 1);  // the status was not clear
  // Bits 4-5 clear the flags; the next expiry calls again.
  e.Reg(0x14, 0x3F);
  EXPECT_EQ(x68opm_opm_peek(&e.h), 0);
  e.Render(200);
  EXPECT_EQ(calls, 2);
  // Without the flag-enable bits the counters run but set nothing.
  e.Reg(0x14, 0x33);
  e.Render(500);
  EXPECT_EQ(x68opm_opm_peek(&e.h), 0);
}

// With the default wait of 240 a queued write runs every 1.5 OPM samples.
TEST(X68Opm, QueuedWritesArePaced) {
  Engine e;
  for (int i = 0; i < 200; ++i) e.Reg(0x60, 0x7F);
  EXPECT_EQ(e.e().pending.load(), 200u);
  const long steps = OpmSteps(100);
  e.Render(100);
  EXPECT_EQ(long(e.e().pending.load()), 200 - (steps - steps / 3));
  e.Flush();
  // An idle second builds up no credit.
  e.Render(kRate);
  for (int i = 0; i < 200; ++i) e.Reg(0x60, 0x7F);
  e.Render(100);
  EXPECT_NEAR(double(e.e().pending.load()), double(200 - (steps - steps / 3)), 1.0);
}

TEST(X68Opm, KeyOnBurstIsSpreadOverOpmSamples) {
  Engine e;
  for (int c = 0; c < 8; ++c) e.Sine(c, 0x4A);
  e.Flush();
  for (int c = 0; c < 8; ++c) e.KeyOn(c);
  // Eight writes take 12 OPM steps, about 9.5 frames.
  std::vector<int> keyed_at;
  for (int frame = 1; frame <= 20 && keyed_at.size() < 8; ++frame) {
    e.Render(1);
    while (keyed_at.size() < 8 && e.e().ch[keyed_at.size()].op[x68opm::kM1].key_on)
      keyed_at.push_back(frame);
  }
  ASSERT_EQ(keyed_at.size(), 8u);
  EXPECT_LE(keyed_at.front(), 2);
  EXPECT_GE(keyed_at.back() - keyed_at.front(), 8);
  EXPECT_LE(keyed_at.back() - keyed_at.front(), 10);
  EXPECT_TRUE(std::is_sorted(keyed_at.begin(), keyed_at.end()));
}

TEST(X68Opm, FullQueueDropsTheWriteButTimersStillTakeIt) {
  Engine e;
  e.Sine(0, 0x4A);
  e.Flush();
  for (int i = 0; i < 65535; ++i) e.Reg(0x60, 0);
  EXPECT_EQ(e.e().pending.load(), 65535u);
  e.Reg(0x12, 0x80);  // dropped from the queue, yet timer B follows it
  EXPECT_EQ(e.e().pending.load(), 65535u);
  EXPECT_EQ(e.e().tb_count, 128 * 16);
  e.KeyOn(0);  // dropped too
  e.Flush();
  EXPECT_FALSE(e.e().ch[0].op[x68opm::kM1].key_on);
  e.KeyOn(0);
  e.Flush();
  EXPECT_TRUE(e.e().ch[0].op[x68opm::kM1].key_on);
}

TEST(X68Opm, NoiseRateFollowsNfrq) {
  auto transitions = [](int nfrq) {
    Engine e;
    e.Sine(7, 0x4A);
    e.Reg(0x0F, 0x80 | nfrq);
    e.Reg(0x27, 0xC7);
    for (int op : {0x07, 0x0F, 0x17}) e.Reg(0x60 + op, 127);
    e.Reg(0x7F, 0);  // C2 carries the noise
    e.Reg(0x9F, 31);
    e.KeyOn(7, 0x40);
    e.Flush();
    return sigtest::TransitionRate(e.Render(kRate), kRate);
  };
  // A new random sign every (32 - NFRQ) / 2 OPM samples; half of them flip.
  for (int nfrq : {0, 16, 24}) {
    const double expected = kOpmRate / (32 - nfrq);
    EXPECT_NEAR(transitions(nfrq), expected, expected * 0.1) << nfrq;
  }
}

TEST(X68Opm, LfoAmplitudeModulationDepth) {
  Engine e;
  e.Sine(0, 0x4A, 4);
  e.Reg(0x1B, 1);     // square
  e.Reg(0x18, 0xFF);  // fastest
  e.Reg(0x19, 127);   // AMD
  e.Reg(0x38, 1);     // AMS 1
  e.Reg(0xA0, 0x80);  // M1 takes the AM
  e.KeyOn(0);
  e.Flush();
  const auto peaks = opmtest::BlockPeaks(e.Render(kRate / 2));
  const auto [lo, hi] = std::minmax_element(peaks.begin(), peaks.end());
  // (256 x 127) >> 7 = 254 units: 23.8 dB.
  EXPECT_NEAR(sigtest::Db(*hi / *lo), 23.8, 0.5);
  // Register 0x01 bit 1 holds the LFO at phase 0 (full AM).
  e.Reg(0x01, 0x02);
  e.Flush();
  const auto held = opmtest::BlockPeaks(e.Render(8192));
  const auto [hlo, hhi] = std::minmax_element(held.begin(), held.end());
  EXPECT_NEAR(*hlo, *lo, 2);
  EXPECT_NEAR(*hhi, *lo, 2);
}

TEST(X68Opm, LfoVibratoFollowsPmdAndPms) {
  Engine e;
  e.Sine(0, 0x4A, 1);
  e.Reg(0x1B, 1);     // square: +-128
  e.Reg(0x18, 0xC0);
  e.Reg(0x19, 0x80 | 127);
  e.Reg(0x38, 7 << 4);  // PMS 7: x32, << 2
  e.KeyOn(0);
  e.Flush();
  // (128 x 127 x 32) >> 12 << 2 = 508 / 64 semitones either way.
  const auto x = e.Render(kRate * 2);
  const auto mag = sigtest::Spectrum(x, 65536);
  auto bin = [&](double hz) { return mag[size_t(std::lround(hz * 65536 / kRate))]; };
  const double up = 440 * std::exp2(508 / 64.0 / 12), down = 440 * std::exp2(-508 / 64.0 / 12);
  EXPECT_GT(bin(up), 100);
  EXPECT_GT(bin(down), 100);
  EXPECT_LT(bin(440), bin(up) / 10);
}

TEST(X68Opm, EntryPointErrors) {
  x68opm_holder h;
  int16_t buf[4] = {7, 7, 7, 7};
  EXPECT_EQ(x68opm_get_pcm(&h, buf, 2), X68OPM_NOT_RUNNING);
  EXPECT_EQ(buf[0], 7);
  EXPECT_EQ(x68opm_start(&h, kRate, 1, 5, 0), X68OPM_OK);
  EXPECT_EQ(x68opm_start(&h, kRate, 1, 5, 0), X68OPM_RUNNING);
  EXPECT_EQ(x68opm_opm_clock(&h, 63), X68OPM_BAD_CLOCK);
  EXPECT_EQ(x68opm_opm_clock(&h, 64), X68OPM_OK);
  EXPECT_EQ(h.engine->opm_rate, 1);
  EXPECT_EQ(x68opm_get_pcm(&h, buf, 2), X68OPM_OK);
  x68opm_free(&h);
  EXPECT_EQ(h.engine, nullptr);
  EXPECT_EQ(x68opm_get_pcm(&h, buf, 2), X68OPM_NOT_RUNNING);
  // Without the OPM flag every frame is silent.
  EXPECT_EQ(x68opm_start(&h, kRate, 0, 5, 0), X68OPM_OK);
  x68opm_opm_clock(&h, kClock);
  x68opm_opm_reg(&h, 0x20);
  x68opm_opm_poke(&h, 0xC7);
  std::vector<int16_t> out(2 * 4096, 1);
  x68opm_get_pcm(&h, out.data(), 4096);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
  x68opm_free(&h);
}

TEST(X68Opm, ClockChangeRetunes) {
  Engine e(kRate, kClock);
  e.Sine(0, 0x4A);
  e.KeyOn(0);
  e.Flush();
  x68opm_opm_clock(&e.h, 4000000);
  const double f = opmtest::PeakFrequency(e.Render(65536), kRate);
  EXPECT_NEAR(opmtest::Cents(f, 440.0 * (4000000 >> 6) / double(kClock >> 6)), 0.0, 3.0);
}

}  // namespace

namespace {

// Every connection of the YM2151, from the datasheet's eight diagrams:
// which operators reach the output and which feed which. With only two
// operators sounding, A (MUL 3) and B (MUL 1), the sum tone fA + fB shows
// exactly when A modulates B and B is a carrier.
TEST(X68Opm, ConnectionWiringFollowsTheDatasheet) {
  enum { M1 = 1, C1 = 2, M2 = 4, C2 = 8 };
  struct Edge {
    int from, to;
  };
  struct Wiring {
    int carriers;
    std::vector<Edge> edges;
  } wirings[8] = {
      {C2, {{M1, C1}, {C1, M2}, {M2, C2}}},
      {C2, {{M1, M2}, {C1, M2}, {M2, C2}}},
      {C2, {{M1, C2}, {C1, M2}, {M2, C2}}},
      {C2, {{M1, C1}, {C1, C2}, {M2, C2}}},
      {C1 | C2, {{M1, C1}, {M2, C2}}},
      {C1 | M2 | C2, {{M1, C1}, {M1, M2}, {M1, C2}}},
      {C1 | M2 | C2, {{M1, C1}}},
      {M1 | C1 | M2 | C2, {}},
  };
  auto offset = [](int op) { return op == M1 ? 0x00 : op == C1 ? 0x10 : op == M2 ? 0x08 : 0x18; };
  const double f = 440.0;
  for (int con = 0; con < 8; ++con) {
    const Wiring& w = wirings[con];
    for (int a : {M1, C1, M2, C2})
      for (int b : {M1, C1, M2, C2}) {
        if (a == b || !(w.carriers & b)) continue;
        bool feeds = false;
        for (const Edge& edge : w.edges) feeds = feeds || (edge.from == a && edge.to == b);
        Engine e;
        e.Sine(0, 0x4A);
        e.Reg(0x20, 0xC0 | con);
        e.Reg(0x60, 127);  // the helper's M1
        e.Reg(0x40 + offset(a), 3);
        e.Reg(0x60 + offset(a), 20);
        e.Reg(0x40 + offset(b), 1);
        e.Reg(0x60 + offset(b), 0);
        e.KeyOn(0, 0x78);
        e.Flush();
        const auto x = e.Render(8192);
        const double sum_tone = sigtest::ToneAmplitude(x, kRate, 4 * f);
        if (feeds)
          EXPECT_GT(sum_tone, 100) << "connection " << con << ": " << a << " into " << b;
        else
          EXPECT_LT(sum_tone, 5) << "connection " << con << ": " << a << " into " << b;
        EXPECT_GT(sigtest::ToneAmplitude(x, kRate, f), feeds ? 1 : 1000) << "connection " << con;
      }
  }
}

// D1R falls to the D1L level (3 dB a step, 15 at 93 dB) and, with D2R 0,
// the level holds there.
TEST(X68Opm, DecayHoldsAtTheSustainLevel) {
  struct Case {
    int d1l;
    double db;
  } cases[] = {{1, -3.01}, {4, -12.04}, {10, -30.1}};
  for (const Case& c : cases) {
    Engine e;
    e.Sine(0, 0x4A, 4, 0, 31, 31, c.d1l);
    e.KeyOn(0);
    e.Flush();
    e.Render(4096);
    const x68opm::Operator& m1 = e.e().ch[0].op[x68opm::kM1];
    EXPECT_EQ(m1.state, x68opm::kSustain) << c.d1l;
    EXPECT_EQ(m1.level, 32 * c.d1l) << c.d1l;
    const auto a = e.Render(8192);
    const auto b = e.Render(8192);
    EXPECT_NEAR(sigtest::Db(sigtest::AcRms(a) / (4096 / std::sqrt(2.0))), c.db, 0.1) << c.d1l;
    EXPECT_NEAR(sigtest::AcRms(b), sigtest::AcRms(a), 1) << c.d1l;
  }
}

// The LFO waveforms over their 512 phases: saw and square, triangle with
// PM rising through both halves and AM falling then rising.
TEST(X68Opm, LfoWaveformShapes) {
  enum { kSaw, kSquare, kTriangle };
  struct Case {
    int wave, phase, pm, am;
  } cases[] = {
      {kSaw, 0, 0, 255},        {kSaw, 127, 127, 128},     {kSaw, 128, -127, 127},
      {kSaw, 255, 0, 0},        {kSaw, 256, 0, 255},       {kSaw, 511, 0, 0},
      {kSquare, 0, 128, 256},   {kSquare, 127, 128, 256},  {kSquare, 128, -128, 0},
      {kSquare, 256, 128, 256}, {kSquare, 384, -128, 0},   {kTriangle, 0, 0, 255},
      {kTriangle, 127, 127, 128}, {kTriangle, 255, 0, 0},  {kTriangle, 256, 0, 0},
      {kTriangle, 383, -127, 127}, {kTriangle, 511, 0, 255},
  };
  const auto& t = x68opm::tables();
  for (const Case& c : cases) {
    EXPECT_EQ(t.lfo_pm[c.wave][c.phase], c.pm) << c.wave << " @" << c.phase;
    EXPECT_EQ(t.lfo_am[c.wave][c.phase], c.am) << c.wave << " @" << c.phase;
  }
}

}  // namespace

#include "sound/fm/engines/fmsyn_opm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/sound/chips/signal.h"
#include "tests/sound/fm/ym2151/opm_fixture.h"

using namespace opmtest;

namespace {

struct Engine {
  FM::OPM opm;
  Engine() { opm.Init(kClock, kRate, true); }
  void Reg(int r, int v) { opm.WriteRegister(uint32_t(r), uint32_t(v)); }
  // Channel 0 plays M1 alone (connection 7) with the given feedback and pan.
  void Sine(int feedback, int pan = 3, int d1r = 0, int d1l_rr = 0x0F) {
    Reg(0x20, (pan << 6) | (feedback << 3) | 7);
    Reg(0x28, 0x4A);
    Reg(0x40, 0x01);
    Reg(0x60, 0);
    Reg(0x80, 31);
    Reg(0xA0, d1r);
    Reg(0xE0, d1l_rr);
    Reg(0x08, 0x08);
  }
  std::pair<std::vector<double>, std::vector<double>> Mix(int frames) {
    std::vector<int32_t> buf(2 * size_t(frames), 0);
    opm.Mix(buf.data(), frames);
    std::vector<double> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (size_t i = 0; i < size_t(frames); ++i) {
      left[i] = buf[2 * i];
      right[i] = buf[2 * i + 1];
    }
    return {left, right};
  }
};

// Level of the n-th harmonic of 440 Hz relative to the fundamental, in dB.
double HarmonicDb(const std::vector<double>& x, int n) {
  return sigtest::Db(sigtest::ToneAmplitude(x, kRate, 440.0 * n * 0.99782) /
                     sigtest::ToneAmplitude(x, kRate, 440.0 * 0.99782));
}

TEST(FmsynOpm, InitFoldsTheChipRateIntoTheRatio) {
  Engine e;
  // (55930 x 128 + 22050) / 44100
  EXPECT_EQ(e.opm.GetRatio(), 162u);
  EXPECT_EQ(e.opm.GetVolume(), 16384);
  EXPECT_EQ(e.opm.GetPMD(), 0);
  EXPECT_EQ(e.opm.GetAMD(), 0);
  // Nothing keyed: the mix adds nothing.
  std::vector<int32_t> buf(64, 7);
  e.opm.Mix(buf.data(), 32);
  for (int32_t v : buf) EXPECT_EQ(v, 7);
}

TEST(FmsynOpm, FeedbackAddsHarmonics) {
  struct Case {
    int feedback;
    double max_second_db, min_second_db;
  } cases[] = {{0, -60, -200}, {3, -3, -40}, {7, 10, -12}};
  for (const Case& c : cases) {
    Engine e;
    e.Sine(c.feedback);
    const auto x = e.Mix(16384).first;
    const double h2 = HarmonicDb(x, 2);
    EXPECT_LT(h2, c.max_second_db) << "FB " << c.feedback;
    EXPECT_GT(h2, c.min_second_db) << "FB " << c.feedback;
  }
}

TEST(FmsynOpm, PanBitsRouteTheChannel) {
  struct Case {
    int pan;
    bool left, right;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const Case& c : cases) {
    Engine e;
    e.Sine(0, c.pan);
    const auto [l, r] = e.Mix(2048);
    EXPECT_EQ(sigtest::AcRms(l) > 1000, c.left) << c.pan;
    EXPECT_EQ(sigtest::AcRms(r) > 1000, c.right) << c.pan;
  }
}

TEST(FmsynOpm, KeyOnRestartsOnlyAfterRelease) {
  Engine e;
  e.Sine(0, 3, 10, 0xF0);  // D1R 10, D1L at the bottom, RR 0 (still releases)
  e.Mix(4410);
  const FM::Slot& m1 = e.opm.GetVoice(0).op[0];
  ASSERT_EQ(m1.Phase(), FM::Slot::kDecay);
  const int level = m1.EGLevel();
  e.Reg(0x08, 0x08);  // key-on while on: nothing changes
  EXPECT_EQ(m1.EGLevel(), level);
  EXPECT_EQ(m1.Phase(), FM::Slot::kDecay);
  e.Reg(0x08, 0x00);
  EXPECT_EQ(m1.Phase(), FM::Slot::kRelease);
  e.Mix(4410);
  EXPECT_GT(m1.EGLevel(), level);  // RR 0 releases
  e.Reg(0x08, 0x08);  // AR 31 jumps straight to the decay at full level
  EXPECT_EQ(m1.Phase(), FM::Slot::kDecay);
  EXPECT_EQ(m1.EGLevel(), 0);
}

TEST(FmsynOpm, TotalLevelWaitsForKeyOnWhileCsmRuns) {
  Engine e;
  e.Sine(0);
  e.Reg(0x08, 0x00);
  e.Reg(0x14, 0x80);
  e.Reg(0x60, 40);
  e.Mix(1);
  const FM::Slot& m1 = e.opm.GetVoice(0).op[0];
  EXPECT_EQ(m1.TL(), 0u);
  e.opm.OnTimerAOverflow();
  EXPECT_EQ(m1.TL(), 40u);
  EXPECT_TRUE(m1.CsmKeyIsOn());
}

TEST(FmsynOpm, NoiseReplacesChannelEightsLastOperator) {
  Engine e;
  e.Reg(0x27, 0xC7);
  e.Reg(0x2F, 0x4A);
  e.Reg(0x7F, 0);  // C2 of channel 8
  e.Reg(0x9F, 31);
  e.Reg(0xFF, 0x0F);
  e.Reg(0x0F, 0x80 | 0x10);
  e.Reg(0x08, 0x47);
  const auto x = e.Mix(8192).first;
  EXPECT_GT(sigtest::AcRms(x), 500);
  // Broadband: far more sign changes than a 440 Hz tone.
  EXPECT_GT(sigtest::TransitionRate(x, kRate), 3000);
  // Without the noise bit the same operator plays the tone (MUL 0: half).
  e.Reg(0x0F, 0x10);
  const auto y = e.Mix(8192).first;
  EXPECT_NEAR(Cents(PeakFrequency(y, kRate, 8192), 220.0), 0.0, 20.0);
}

TEST(FmsynOpm, VibratoFollowsPmdAndPms) {
  Engine e;
  e.Sine(0);
  e.Reg(0x18, 0xC0);  // fast LFO
  e.Reg(0x1B, 2);     // triangle
  e.Reg(0x19, 0x80 | 127);
  e.Reg(0x38, 0x70);  // PMS 7
  const auto x = e.Mix(44100).first;
  // The tone spreads: its main bin loses energy against a plain sine.
  Engine plain;
  plain.Sine(0);
  const auto y = plain.Mix(44100).first;
  EXPECT_LT(sigtest::ToneAmplitude(x, kRate, 439.03), 0.7 * sigtest::ToneAmplitude(y, kRate, 439.03));
}

// Square-wave LFO at full AMD: the level swings by the AMS depth
// (AMS 1: 23.9 dB, AMS 2: 47.8 dB in the datasheet).
TEST(FmsynOpm, TremoloDepthFollowsAms) {
  struct Case {
    int ams;
    double swing_db;
  } cases[] = {{1, 23.9}, {2, 47.8}};
  for (const Case& c : cases) {
    Engine e;
    e.Sine(0);
    e.Reg(0xA0, 0x80);  // AM on for M1
    e.Reg(0x18, 0xC0);  // about 3.4 Hz
    e.Reg(0x1B, 1);     // square
    e.Reg(0x19, 127);   // AMD
    e.Reg(0x38, c.ams);
    const auto peaks = BlockPeaks(e.Mix(2 * 44100).first, 64);
    const auto [lo, hi] = std::minmax_element(peaks.begin() + 4, peaks.end());
    EXPECT_NEAR(sigtest::Db(*hi / *lo), c.swing_db, 1.5) << "AMS " << c.ams;
  }
}

TEST(FmsynOpm, VolumeInHalfDecibels) {
  struct Case {
    int half_db, volume;
  } cases[] = {{0, 16384}, {-12, 8211}, {40, 51810}, {-191, 0}, {-192, 0}};
  for (const Case& c : cases) {
    Engine e;
    e.opm.SetVolume(c.half_db);
    EXPECT_NEAR(e.opm.GetVolume(), c.volume, 1) << c.half_db;
  }
}

}  // namespace

namespace {

// Channel ch plays M1 alone at a pan, key code kc; with noise, channel 8
// sounds its noise operator instead.
void Voice(Engine& e, int ch, int pan, int kc) {
  e.Reg(0x20 + ch, (pan << 6) | (3 << 3) | 7);
  e.Reg(0x28 + ch, kc);
  e.Reg(0x40 + ch, 0x01);
  e.Reg(0x60 + ch, 0x08);
  e.Reg(0x80 + ch, 31);
  e.Reg(0xA0 + ch, 4);
  e.Reg(0xE0 + ch, 0x3F);
  e.Reg(0x08, 0x08 | ch);
}

void Program(Engine& e) {
  e.Reg(0x18, 0xC8);         // LFO frequency
  e.Reg(0x19, 0x80 | 0x50);  // PMD
  e.Reg(0x19, 0x30);         // AMD
  e.Reg(0x1B, 0x02);         // triangle
  Voice(e, 0, 1, 0x4A);
  Voice(e, 1, 2, 0x3E);
  Voice(e, 2, 3, 0x52);
  Voice(e, 3, 0, 0x44);  // on neither side
  e.Reg(0x0F, 0x80 | 0x10);  // noise on channel 8
  e.Reg(0x20 + 7, 0xC0 | 7);
  e.Reg(0x60 + 31, 0x04);
  e.Reg(0x80 + 31, 31);
  e.Reg(0xE0 + 31, 0x0F);
  e.Reg(0x08, 0x40 | 7);
}

std::vector<int32_t> MixIn(Engine& e, int frames, int per_call) {
  std::vector<int32_t> buf(2 * size_t(frames), 0);
  for (int done = 0; done < frames; done += per_call) e.opm.Mix(buf.data() + 2 * done, std::min(per_call, frames - done));
  return buf;
}

}  // namespace

// Voices that read no LFO render a block at a time: a long request is the
// same samples as one frame per request, over every pan group and the
// noise voice, and the LFO they ran past unread is where a voice that then
// reads it finds it.
TEST(FmsynOpm, LongRequestsMatchOneFrameRequests) {
  Engine a, b;
  Program(a);
  Program(b);
  ASSERT_EQ(MixIn(a, 3000, 3000), MixIn(b, 3000, 1));
  for (Engine* e : {&a, &b}) e->Reg(0x38 + 0, 0x73);  // channel 1 reads the LFO (PMS 7, AMS 3)
  ASSERT_EQ(MixIn(a, 1500, 1500), MixIn(b, 1500, 1));
  for (Engine* e : {&a, &b}) e->Reg(0x38 + 0, 0x00);
  ASSERT_EQ(MixIn(a, 700, 700), MixIn(b, 700, 7));
}

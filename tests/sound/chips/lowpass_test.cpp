#include "sound/chips/lowpass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/sound_chip.h"

namespace {

constexpr int kRate = 44100;

// Steady-state gain of the left path for a sine at `hz`, on 32-bit samples.
double GainAt(ssLowPassFilter& f, double hz) {
  const double pi = 3.14159265358979323846, amp = 1 << 20;
  double in2 = 0, out2 = 0;
  for (int i = 0; i < 3 * kRate / 2; ++i) {
    const double x = amp * std::sin(2 * pi * hz * i / kRate);
    const double y = f.FilterLeft(int32_t(x));
    if (i >= kRate / 2) in2 += x * x, out2 += y * y;
  }
  return std::sqrt(out2 / in2);
}

TEST(LowPassFilter, UnityAtDcAndMinusThreeDecibelsAtTheCutoff) {
  for (int sections : {1, 2, 4}) {
    ssLowPassFilter f;
    f.Init(SS_OUTPUT_STEREO32, kRate, sections, 4000);
    ASSERT_TRUE(f.IsEnabled());
    int32_t y = 0;
    for (int i = 0; i < 20000; ++i) y = f.FilterLeft(100000);
    // Unity within the rounding of the 10-bit coefficients.
    EXPECT_NEAR(y / 100000.0, 1.0, 0.04) << sections << " sections";
    f.Init(SS_OUTPUT_STEREO32, kRate, sections, 4000);
    EXPECT_NEAR(20 * std::log10(GainAt(f, 4000)), -3.0, 0.6) << sections << " sections";
    f.Init(SS_OUTPUT_STEREO32, kRate, sections, 4000);
    EXPECT_LT(20 * std::log10(GainAt(f, 12000)), -3.0 - 12.0 * sections) << sections;
  }
}

TEST(LowPassFilter, FullScale32BitInputStaysLinear) {
  // A low cutoff lifts the recursive part far above the sample range; the
  // filter must still scale with its input.
  ssLowPassFilter small, large;
  small.Init(SS_OUTPUT_STEREO32, kRate, 4, 1500);
  large.Init(SS_OUTPUT_STEREO32, kRate, 4, 1500);
  for (int i = 0; i < 4000; ++i) {
    const int32_t x = (i / 50) % 2 ? 30000 : -30000;
    const int32_t ys = small.FilterRight(x);
    const int32_t yl = large.FilterRight(x * 1000);
    ASSERT_NEAR(yl / 1000.0, ys, 300.0) << i;  // truncation noise of the small path
  }
}

TEST(LowPassFilter, InitRules) {
  ssLowPassFilter f;
  f.Init(SS_OUTPUT_STEREO16, kRate, 20, 5000);
  EXPECT_EQ(f.GetSectionCount(), 16);
  EXPECT_TRUE(f.IsEnabled());

  ssLowPassFilter off;
  off.Init(SS_OUTPUT_STEREO16, kRate, 2, 0);
  EXPECT_FALSE(off.IsEnabled());
  int16_t buf[4] = {1000, -1000, 2000, -2000};
  void* bufs[1] = {buf};
  off.Apply(bufs, 2);
  EXPECT_EQ(buf[0], 1000);
  EXPECT_EQ(buf[3], -2000);

  // A later call with a cutoff of 0 keeps coefficients, state and the flag.
  const double a1 = f.GetCoefficients(0).a1;
  f.Init(0, kRate, 0, 0);
  EXPECT_TRUE(f.IsEnabled());
  EXPECT_EQ(f.GetCoefficients(0).a1, a1);
  EXPECT_EQ(f.GetFormat(), 0);

  // At or above half the rate the poles would sit on the unit circle: the
  // filter passes every sample unchanged.
  for (int cutoff : {kRate / 2, kRate / 2 + 1, kRate, 1 << 30}) {
    ssLowPassFilter wide;
    wide.Init(SS_OUTPUT_STEREO16, kRate, 8, cutoff);
    EXPECT_TRUE(wide.IsEnabled()) << cutoff;
    EXPECT_EQ(wide.GetActiveSections(), 0) << cutoff;
    for (int32_t x : {0, 1, -1, 32767, -32768, 0x7FFFFFFF}) EXPECT_EQ(wide.FilterLeft(x), x) << cutoff;
  }
}

// Level in dB of the left path's output against its input for a sine of
// `hz` at `amplitude`, after the filter has settled; and the largest output
// in the second and the fourth quarter second after the input has stopped.
struct Sweep {
  double level_db;
  double ring, tail;
};
Sweep Measure(int sections, int cutoff, double amplitude, double hz = 1000) {
  ssLowPassFilter f;
  f.Init(SS_OUTPUT_STEREO32, kRate, sections, cutoff);
  const double pi = 3.14159265358979323846;
  double in2 = 0, out2 = 0, ring = 0, tail = 0;
  const int settle = kRate / 2, measure = kRate / 4, quarter = kRate / 4;
  for (int i = 0; i < settle + measure + 4 * quarter; ++i) {
    const double x = i < settle + measure ? std::round(amplitude * std::sin(2 * pi * hz * i / kRate)) : 0.0;
    const double y = f.FilterLeft(int32_t(x));
    if (i >= settle && i < settle + measure) {
      in2 += x * x;
      out2 += y * y;
    }
    const int quiet = i - settle - measure;
    if (quiet >= quarter && quiet < 2 * quarter) ring = std::max(ring, std::fabs(y));
    if (quiet >= 3 * quarter) tail = std::max(tail, std::fabs(y));
  }
  return {out2 > 0 ? 10 * std::log10(out2 / in2) : -999.0, ring, tail};
}

TEST(LowPassFilter, EveryCornerAndOrderIsStableAndPassesWhatLiesBelowIt) {
  // Corners up to the output rate, every order: a 1 kHz sine an octave or
  // more below the corner comes out within 1 dB of its level, loud or quiet;
  // nothing comes out louder than it went in, and after the tone the output
  // dies away (what rings on, the sharpest cascades at their corner, decays
  // and stays 60 dB down; nothing grows into noise).
  const int corners[] = {100,   500,   1000,  1500,  2000,  3000,  4000,      6000,          8000, 11025,
                         16000, 20000, 21000, 21750, 22000, 22049, kRate / 2, kRate / 2 + 1, 30000, kRate};
  for (int cutoff : corners) {
    for (int sections = 1; sections <= ssLowPassFilter::kMaxSections; ++sections) {
      for (double amplitude : {30000.0, 100.0, double(1 << 28)}) {
        const Sweep s = Measure(sections, cutoff, amplitude);
        SCOPED_TRACE(::testing::Message() << cutoff << " Hz, " << sections << " sections, amplitude " << amplitude);
        if (cutoff >= 2000) {
          EXPECT_NEAR(s.level_db, 0.0, 1.0);
        }
        EXPECT_LT(s.level_db, 0.05);
        EXPECT_LE(s.tail, 2 * s.ring + 0.5);  // sections ringing side by side beat
        EXPECT_LE(s.tail, std::max(0.5, amplitude * 1e-3));
      }
    }
  }
}


TEST(LowPassFilter, ApplyFollowsTheLayoutOfTheFormat) {
  // A step through a 1 kHz filter: the first output sample is far below the
  // input when the sample was filtered.
  auto first_out = [](uint16_t format, int buffers, bool wide) {
    ssLowPassFilter f;
    f.Init(format, kRate, 2, 1000);
    int16_t n16[2][4] = {{10000, 10000, 10000, 10000}, {10000, 10000, 10000, 10000}};
    int32_t n32[2][4] = {{10000, 10000, 10000, 10000}, {10000, 10000, 10000, 10000}};
    void* bufs[2] = {wide ? (void*)n32[0] : (void*)n16[0], wide ? (void*)n32[1] : (void*)n16[1]};
    f.Apply(bufs, buffers == 1 ? 2 : 4);
    int a = wide ? n32[0][0] : n16[0][0];
    int b = wide ? (buffers == 1 ? n32[0][1] : n32[1][0]) : (buffers == 1 ? n16[0][1] : n16[1][0]);
    return std::pair<int, int>{a, b};
  };
  for (auto [format, buffers, wide] : {std::tuple{SS_OUTPUT_STEREO16, 1, false},
                                       std::tuple{SS_OUTPUT_MONO16_LEFT, 2, false},
                                       std::tuple{SS_OUTPUT_STEREO32, 1, true},
                                       std::tuple{SS_OUTPUT_MONO32_RIGHT, 2, true}}) {
    auto [l, r] = first_out(format, buffers, wide);
    EXPECT_LT(l, 1000) << format;
    EXPECT_EQ(l, r) << format;  // the left and right state see the same signal
  }
  auto [l, r] = first_out(SS_OUTPUT_MONO16, 2, false);  // no layout: unchanged
  EXPECT_EQ(l, 10000);
  EXPECT_EQ(r, 10000);
}

}  // namespace

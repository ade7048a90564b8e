#include "sound/chips/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/sound/chips/signal.h"

namespace {

TEST(Resampler, CreateRejectsBadArguments) {
  EXPECT_EQ(resampler_create(48000, 44100, 0), nullptr);
  EXPECT_EQ(resampler_create(std::numeric_limits<double>::infinity(), 44100, 1), nullptr);
  EXPECT_EQ(resampler_create(48000, std::nan(""), 1), nullptr);
  EXPECT_EQ(resampler_create(48000, 0, 1), nullptr);
  resampler_free(nullptr);
}

TEST(Resampler, EqualRatesDelayByEightPushes) {
  ssResampler* r = resampler_create(44100, 44100, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->table[0], 4096);
  EXPECT_EQ(r->table[2048], 0);
  // An impulse comes out whole eight outputs later; the neighbours see only
  // the small side lobes of the 0.95 cutoff.
  std::vector<int64_t> out;
  for (int i = 0; i < 24; ++i) {
    resampler_push(r, 0, i == 0 ? 1000 : 0);
    out.push_back(resampler_output(r, 0));
  }
  for (int i = 0; i < 24; ++i) {
    if (i == 8)
      EXPECT_EQ(out[i], 1000);
    else
      EXPECT_LT(std::abs(out[i]), 60) << i;
  }
  resampler_free(r);
}

TEST(Resampler, ConstantInputKeepsItsLevelAndResetClears) {
  ssResampler* r = resampler_create(22050, 44100, 2);
  ASSERT_NE(r, nullptr);
  int64_t y0 = 0, y1 = 0;
  for (int i = 0; i < 64; ++i) {
    if (i % 2 == 0) resampler_push(r, 0, 1000), resampler_push(r, 1, -1000);
    y0 = resampler_output(r, 0);
    y1 = resampler_output(r, 1);
  }
  // The weights of a 0.95 cutoff sum to about 1 / 0.95.
  EXPECT_NEAR(y0, 1000 / 0.95, 10);
  EXPECT_NEAR(y1, -1000 / 0.95, 10);
  resampler_reset(r);
  EXPECT_EQ(resampler_output(r, 0), 0);
  EXPECT_EQ(resampler_output(r, 1), 0);
  resampler_free(r);
}

// Converts `seconds` of a sine at `hz` from `in_rate` to `out_rate` the way
// a chip does: push the native samples that fall due, then read one output.
std::vector<double> Convert(double in_rate, double out_rate, double hz, double amp, int frames) {
  const double pi = 3.14159265358979323846;
  ssResampler* r = resampler_create(in_rate, out_rate, 1);
  std::vector<double> out;
  double due = 0;
  long pushed = 0;
  for (int i = 0; i < frames; ++i) {
    due += in_rate / out_rate;
    while (pushed < long(due)) {
      resampler_push(r, 0, int32_t(std::lround(amp * std::sin(2 * pi * hz * pushed / in_rate))));
      ++pushed;
    }
    out.push_back(double(resampler_output(r, 0)));
  }
  resampler_free(r);
  return out;
}

TEST(Resampler, FortyEightToFortyFourOneRejectsImagesBySixtyDecibels) {
  const size_t n = 16384;
  // Tones centred on analysis bins: 372 and 1858 of 16384 at 44.1 kHz.
  for (double hz : {372 * 44100.0 / n, 1858 * 44100.0 / n}) {
    auto y = Convert(48000, 44100, hz, 20000, int(n) + 64);
    y.erase(y.begin(), y.begin() + 64);  // settle past the start
    auto mag = sigtest::Spectrum(y, n);
    const size_t bin = size_t(std::lround(hz * n / 44100));
    double main = 0, spur = 0;
    for (size_t i = 0; i < mag.size(); ++i) {
      if (i + 6 >= bin && i <= bin + 6)
        main = std::max(main, mag[i]);
      else if (i > 6)
        spur = std::max(spur, mag[i]);
    }
    EXPECT_NEAR(main, 20000 / 0.95, 20000 * 0.02) << hz;  // passband gain of the 0.95 cutoff
    EXPECT_GT(sigtest::Db(main / spur), 60.0) << hz << " Hz";
  }
}

}  // namespace

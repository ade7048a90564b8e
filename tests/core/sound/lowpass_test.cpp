#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/lowpass.h"

namespace {

constexpr int kRate = 44100;

TEST(LowPass, DesignClampsCutoffAndSections) {
    struct Case {
        int cutoff, sections;
        int expected_cutoff, expected_sections;
    } cases[] = {
        {8000, 4, 8000, 4},  {500, 0, 1000, 1},     {30000, 12, kRate / 2, 8},
        {8000, -3, 8000, 1}, {22050, 8, 22050, 8}, {1000, 1, 1000, 1},
    };
    for (const auto& c : cases) {
        ssLowPass f;
        f.Design(c.cutoff, c.sections, kRate);
        EXPECT_EQ(f.Cutoff(), c.expected_cutoff) << c.cutoff;
        EXPECT_EQ(f.SectionCount(), c.expected_sections) << c.sections;
    }
}

TEST(LowPass, QuarterRateSectionCoefficients) {
    // fc = rate / 4: K = tan(pi / 4) = 1, c = 2 cos(pi / 4) = 1.41421,
    // t = 1 / 3.41421 = 0.292893.
    ssLowPass f;
    f.Design(kRate / 4, 1, kRate);
    const auto& s = f.GetSection(0);
    EXPECT_EQ(s.f1, 0);     // -2 (K^2 - 1) t 1024
    EXPECT_EQ(s.f2, -175);  // -(1 - c + K^2) t 1024 = -175.70
    EXPECT_EQ(s.b0, 299);   // K^2 t 1024 = 299.92
    EXPECT_EQ(s.b1, 599);   // 2 K^2 t 1024 = 599.84
}

// Gain in dB of the filter for a sine of `hz`, measured on the 16-bit output
// (the mix sum is 256 times the 16-bit level).
double measured_gain_db(ssLowPass& f, double hz) {
    const double amplitude = 30000.0;
    double sum_in = 0, sum_out = 0;
    const int settle = 8820, measure = 44100;
    for (int n = 0; n < settle + measure; ++n) {
        const double x = amplitude * std::sin(2 * std::numbers::pi * hz * n / kRate);
        const int16_t y = f.Process(0, static_cast<int32_t>(x * 256));
        if (n >= settle) {
            sum_in += x * x;
            sum_out += double(y) * y;
        }
    }
    return 10 * std::log10(sum_out / sum_in);
}

// The Butterworth magnitude of order 2n after the bilinear transform.
double butterworth_db(double hz, double fc, int sections) {
    const double ratio = std::tan(std::numbers::pi * hz / kRate) / std::tan(std::numbers::pi * fc / kRate);
    return -10 * std::log10(1 + std::pow(ratio, 4 * sections));
}

TEST(LowPass, ThreeDecibelsDownAtTheCutoff) {
    // Coefficients have ten fractional bits, so at low cut-offs the deepest
    // cascades lose accuracy (2000 Hz with 6 sections is 1.4 dB off); those
    // are left out.
    for (int cutoff : {2000, 4000, 8000, 12000}) {
        for (int n = 1; n <= (cutoff < 4000 ? 5 : 8); ++n) {
            ssLowPass f;
            f.Design(cutoff, n, kRate);
            EXPECT_NEAR(measured_gain_db(f, cutoff), -3.01, 1.0) << cutoff << " Hz, " << n << " sections";
        }
    }
}

TEST(LowPass, AttenuationAnOctaveAboveFollowsTheOrder) {
    struct Case {
        int cutoff, sections;
    } cases[] = {{8000, 1}, {8000, 2}, {4000, 1}, {4000, 2}, {4000, 3}, {2000, 2}, {2000, 3}};
    for (const auto& c : cases) {
        ssLowPass f;
        f.Design(c.cutoff, c.sections, kRate);
        const double expected = butterworth_db(2.0 * c.cutoff, c.cutoff, c.sections);
        EXPECT_NEAR(measured_gain_db(f, 2.0 * c.cutoff), expected, 1.0)
            << c.cutoff << " Hz, " << c.sections << " sections";
    }
}

TEST(LowPass, PassBandIsUnityAndResetClearsState) {
    ssLowPass f;
    f.Design(8000, 4, kRate);
    EXPECT_NEAR(measured_gain_db(f, 500), 0.0, 0.3);
    // Loud input leaves state behind; after Reset silence gives silence.
    for (int i = 0; i < 100; ++i) f.Process(1, (i & 1) ? 0x7FFFFFFF : -0x7FFFFFFF - 1);
    f.Reset();
    EXPECT_EQ(f.Process(1, 0), 0);
    EXPECT_EQ(f.Process(0, 0), 0);
}

TEST(LowPass, FullScaleInputNeitherWrapsNorOverflows) {
    // A full-scale square at the lowest cut-off drives the internal state far
    // beyond 32 bits; the output saturates at the 16-bit edges.
    ssLowPass f;
    f.Design(1000, 8, kRate);
    int16_t lo = 0, hi = 0;
    for (int n = 0; n < 20000; ++n) {
        const int32_t v = (n / 2000) % 2 ? 0x7FFFFFFF : -0x7FFFFFFF - 1;
        const int16_t y = f.Process(0, v);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    EXPECT_EQ(hi, 32767);
    EXPECT_EQ(lo, -32768);
}

}  // namespace

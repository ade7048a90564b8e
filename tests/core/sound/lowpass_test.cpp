#include <gtest/gtest.h>

#include <algorithm>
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
    EXPECT_NEAR(s.a1, 0.0, 1e-12);        // -2 (K^2 - 1) t
    EXPECT_NEAR(s.a2, -0.171573, 1e-6);   // -(1 - c + K^2) t
    EXPECT_NEAR(s.b0, 0.292893, 1e-6);    // K^2 t
    EXPECT_NEAR(s.b1, 0.585786, 1e-6);    // 2 K^2 t
}

TEST(LowPass, HalfTheRatePassesTheSumUnfiltered) {
    // At rate / 2 every pole would sit on the unit circle: nothing runs and
    // the sum comes out as the plain conversion gives it.
    ssLowPass f;
    f.Design(30000, 8, kRate);
    EXPECT_EQ(f.Cutoff(), kRate / 2);
    EXPECT_EQ(f.ActiveSections(), 0);
    for (int32_t v : {0, 256, -256, 12345678, -0x7FFFFFFF - 1, 0x7FFFFFFF})
        EXPECT_EQ(f.Process(0, v), static_cast<int16_t>(std::clamp(v >> 8, -32768, 32767))) << v;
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
    for (int cutoff : {1000, 2000, 4000, 8000, 12000, 20000}) {
        for (int n = 1; n <= ssLowPass::kMaxSections; ++n) {
            ssLowPass f;
            f.Design(cutoff, n, kRate);
            EXPECT_NEAR(measured_gain_db(f, cutoff), -3.01, 0.1) << cutoff << " Hz, " << n << " sections";
        }
    }
}

TEST(LowPass, EveryCornerAndOrderIsStableAndPassesWhatLiesBelowIt) {
    // Corners up to the output rate (the design keeps them within
    // 1000..rate / 2), every order: a 1 kHz sine an octave or more below the
    // corner keeps its level within 1 dB, loud or quiet; nothing is louder
    // than it went in; silence after the tone is silence.
    for (int cutoff : {1000, 2000, 3000, 6000, 11025, 16000, 20000, 21000, 22000, 22049, 22050, 30000, kRate}) {
        for (int n = 1; n <= ssLowPass::kMaxSections; ++n) {
            for (double amplitude : {30000.0, 100.0}) {
                SCOPED_TRACE(::testing::Message() << cutoff << " Hz, " << n << " sections, amplitude " << amplitude);
                ssLowPass f;
                f.Design(cutoff, n, kRate);
                double in2 = 0, out2 = 0;
                int tail = 0;
                const int settle = kRate / 2, measure = kRate / 4, quiet = kRate / 4;
                for (int i = 0; i < settle + measure + quiet; ++i) {
                    const double x = i < settle + measure
                                         ? std::round(amplitude * std::sin(2 * std::numbers::pi * 1000.0 * i / kRate))
                                         : 0.0;
                    const int16_t y = f.Process(0, static_cast<int32_t>(x * 256));
                    if (i >= settle && i < settle + measure) {
                        in2 += x * x;
                        out2 += double(y) * y;
                    }
                    if (i >= settle + measure + quiet / 2) tail = std::max(tail, std::abs(int(y)));
                }
                const double level = 10 * std::log10(out2 / in2);
                if (cutoff >= 2000) {
                    EXPECT_NEAR(level, 0.0, 1.0);
                }
                EXPECT_LT(level, 0.05);
                EXPECT_EQ(tail, 0);
            }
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

#include "core/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr double kFull = 8388608.0;  // a full-scale 16-bit sample in the mix sum

// Stereo frames with a sine of the given amplitude on the left and
// right_amplitude on the right.
std::vector<int32_t> Sine(int frames, double freq, double amplitude, double right_amplitude = 0) {
    std::vector<int32_t> out(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double s = std::sin(2 * std::numbers::pi * freq * i / kRate);
        out[2 * i] = static_cast<int32_t>(std::lround(amplitude * s));
        out[2 * i + 1] = static_cast<int32_t>(std::lround(right_amplitude * s));
    }
    return out;
}

std::vector<int> Row(const ssFft& fft, int side) {
    const uint8_t* b = fft.GetBands(side);
    return std::vector<int>(b, b + fft.GetBandCount());
}

// Frequency of transform bin k for n points at 44100 Hz.
double Bin(int k, int n = 2048) { return k * kRate / n; }

TEST(Fft, BandMapWidensByBands) {
    struct { int n; double rate; std::vector<int> bins; } cases[] = {
        {2048, 44100, {3, 1, 2, 3, 3, 5, 7, 10, 14, 19, 28, 38, 53, 75, 104, 146}},
        // Empty bands take a bin from the band above.
        {1024, 48000, {1, 1, 1, 1, 1, 3, 3, 4, 7, 9, 12, 18, 24, 34, 48, 68}},
    };
    for (const auto& c : cases) {
        ssFft fft(c.n, 16, 11025, c.rate, 1);
        EXPECT_EQ(fft.BinsPerBand(), c.bins) << c.n << " points at " << c.rate;
    }
}

TEST(Fft, SilenceGivesZeroLevels) {
    ssFft fft(2048, 16, 11025, kRate, 1);
    std::vector<int32_t> silence(2 * 3000, 0);
    fft.Feed(silence.data(), 3000);
    fft.Compute();
    EXPECT_EQ(Row(fft, 0), std::vector<int>(16, 0));
    EXPECT_EQ(Row(fft, 1), std::vector<int>(16, 0));
    EXPECT_EQ(fft.GetBands(2), nullptr);
}

TEST(Fft, SineLandsInItsBand) {
    // Bin 46 (990.5 Hz) lies in band 8, which covers bins 35 to 48.
    struct { double amplitude; int level; } cases[] = {
        {kFull, 14},          // Hann: a = amplitude / 2, 4 log10(0.5) + 16 = 14.8
        {kFull / 10, 10},     // 4 log10(0.05) + 16 = 10.8
        {kFull / 1000, 2},    // 2.8
        {kFull / 10000, 0},   // below the lowest level
    };
    for (const auto& c : cases) {
        ssFft fft(2048, 16, 11025, kRate, 1);
        auto frames = Sine(2048, Bin(46), c.amplitude, c.amplitude / 10);
        fft.Feed(frames.data(), 2048);
        fft.Compute();
        std::vector<int> left(16, 0);
        left[8] = c.level;
        EXPECT_EQ(Row(fft, 0), left) << c.amplitude;
        EXPECT_LT(Row(fft, 1)[8], std::max(c.level, 1)) << "right is a tenth of left";
    }
}

TEST(Fft, HighSineReachesTheTopBandAndNothingAbove) {
    ssFft fft(2048, 16, 11025, kRate, 1);
    auto top = Sine(2048, Bin(480), kFull);  // 10336 Hz, band 15 (7875 to 11025 Hz)
    fft.Feed(top.data(), 2048);
    fft.Compute();
    EXPECT_EQ(Row(fft, 0)[15], 14);
    EXPECT_EQ(Row(fft, 0)[14], 0);

    auto above = Sine(2048, Bin(700), kFull);  // 15 kHz is past the top band
    fft.Feed(above.data(), 2048);
    fft.Compute();
    EXPECT_EQ(Row(fft, 0), std::vector<int>(16, 0));
}

TEST(Fft, WindowFunctionsScaleTheLevel) {
    struct { int window; int type; int level; } cases[] = {
        {0, 0, 15},  // no window: a = amplitude, 16 limited to 15
        {1, 1, 14},  // Hann, coherent gain 0.5
        {2, 2, 14},  // Hamming, 0.54: 14.9
        {3, 3, 14},  // Blackman, 0.42: 14.5
        {7, 0, 15},  // unknown: no window
        {-1, 0, 15},
    };
    auto frames = Sine(2048, Bin(46), kFull);
    for (const auto& c : cases) {
        ssFft fft(2048, 16, 11025, kRate, c.window);
        EXPECT_EQ(fft.WindowType(), c.type);
        fft.Feed(frames.data(), 2048);
        fft.Compute();
        EXPECT_EQ(Row(fft, 0)[8], c.level) << "window " << c.window;
    }

    // Off a bin centre the unwindowed sine leaks into other bands; window 7
    // leaks exactly as window 0 does.
    auto off = Sine(2048, 1000.0, kFull / 4);
    ssFft none(2048, 16, 11025, kRate, 0), seven(2048, 16, 11025, kRate, 7), hann(2048, 16, 11025, kRate, 1);
    for (ssFft* f : {&none, &seven, &hann}) {
        f->Feed(off.data(), 2048);
        f->Compute();
    }
    EXPECT_EQ(Row(seven, 0), Row(none, 0));
    EXPECT_NE(Row(hann, 0), Row(none, 0));
}

TEST(Fft, TransformMatchesDirectDft) {
    const int n = 64;
    ssFft fft(n, 16, 11025, kRate, 0);
    std::vector<int32_t> frames(2 * n);
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        frames[2 * i] = static_cast<int32_t>(seed >> 8) - (1 << 23);
        frames[2 * i + 1] = frames[2 * i];  // the magnitudes kept are the right side's
    }
    fft.Feed(frames.data(), n);
    fft.Compute();
    for (int k = 0; k < n; ++k) {
        std::complex<double> x = 0;
        for (int i = 0; i < n; ++i)
            x += double(frames[2 * i]) * std::polar(1.0, -2 * std::numbers::pi * k * i / n);
        EXPECT_NEAR(fft.Magnitudes()[k], std::abs(x) / n, 1e-6 * kFull) << "bin " << k;
    }
}

TEST(Fft, FeedKeepsTheLastSamplesInRingOrder) {
    ssFft fft(2048, 16, 11025, kRate, 1);
    std::vector<int32_t> block(2 * 5000, 0);
    fft.Feed(block.data(), 100);
    fft.Feed(block.data(), 100);
    EXPECT_EQ(fft.WritePosition(), 200);
    fft.Feed(block.data(), 2000);
    EXPECT_EQ(fft.WritePosition(), 152);  // wrapped
    fft.Feed(block.data(), 5000);
    EXPECT_EQ(fft.WritePosition(), 0);

    // Only the last 2048 frames of a long block count: silence before a
    // sine leaves the sine's level, a sine before silence leaves nothing.
    auto sine = Sine(2048, Bin(46), kFull);
    std::vector<int32_t> sine_then_silence(sine);
    sine_then_silence.resize(2 * 5000, 0);
    fft.Feed(sine_then_silence.data(), 5000);
    fft.Compute();
    EXPECT_EQ(Row(fft, 0)[8], 0);
    std::vector<int32_t> silence_then_sine(2 * 2952, 0);
    silence_then_sine.insert(silence_then_sine.end(), sine.begin(), sine.end());
    fft.Feed(silence_then_sine.data(), 5000);
    fft.Compute();
    EXPECT_EQ(Row(fft, 0)[8], 14);
}

TEST(Fft, SteadyToneGivesSteadySpectraAcrossSlices) {
    // A tone fed in slices that do not divide the transform length leaves
    // the write position anywhere in the ring; read in time order, every
    // transform sees the same windowed stretch of the tone.
    ssFft fft(2048, 16, 11025, kRate, 1);
    const double freq = 1234.5;  // between bins, so the window's edges matter
    const int slice = 735;       // one 60th of a second at 44100 Hz
    auto tone = Sine(slice * 40, freq, kFull / 4, kFull / 4);
    std::vector<int> first;
    for (int k = 0; k < 40; ++k) {
        fft.Feed(tone.data() + 2 * static_cast<size_t>(k) * slice, slice);
        if (k < 3) continue;  // the ring is full from the third slice on
        fft.Compute();
        const std::vector<int> row = Row(fft, 0);
        if (first.empty()) first = row;
        EXPECT_EQ(row, first) << "slice " << k << ", write position " << fft.WritePosition();
        EXPECT_EQ(Row(fft, 1), row);
    }
}

TEST(Fft, DisabledComputeClearsLevels) {
    ssFft fft(2048, 16, 11025, kRate, 1);
    auto frames = Sine(2048, Bin(46), kFull, kFull);
    fft.Feed(frames.data(), 2048);
    fft.Compute();
    ASSERT_EQ(Row(fft, 1)[8], 14);
    EXPECT_EQ(fft.SetEnabled(-1), 1);  // query only
    EXPECT_EQ(fft.SetEnabled(0), 1);
    fft.Compute();
    EXPECT_EQ(Row(fft, 0), std::vector<int>(16, 0));
    EXPECT_EQ(Row(fft, 1), std::vector<int>(16, 0));
    EXPECT_EQ(fft.SetEnabled(1), 0);
    fft.Compute();
    EXPECT_EQ(Row(fft, 1)[8], 14);
}

TEST(Fft, UnusableSizesAreClamped) {
    struct { int requested; int used; } cases[] = {
        {2048, 2048}, {3000, 2048}, {1023, 512}, {1, 16}, {0, 16}, {-5, 16}, {16, 16},
        {1 << 20, 65536}, {0x7FFFFFFF, 65536},
    };
    for (const auto& c : cases) {
        ssFft fft(c.requested, 16, 11025, kRate, 1);
        EXPECT_EQ(fft.Size(), c.used) << c.requested;
        auto frames = Sine(3000, 1000, kFull);
        fft.Feed(frames.data(), 3000);
        fft.Compute();
    }
}

TEST(Fft, OddSettingsDoNotCrash) {
    // A zero rate or top frequency maps no bins; a huge band count is bounded.
    struct { int bands; double top; double rate; } cases[] = {
        {16, 11025, 0}, {16, 0, 44100}, {0, 11025, 44100}, {100000, 11025, 44100}, {16, 1e300, 1},
    };
    auto frames = Sine(2048, 1000, kFull);
    for (const auto& c : cases) {
        ssFft fft(16, c.bands, c.top, c.rate, 1);
        EXPECT_GE(fft.GetBandCount(), 1);
        EXPECT_LE(fft.GetBandCount(), ssFft::kMaxBands);
        fft.Feed(frames.data(), 2048);
        fft.Compute();
    }
}

}  // namespace

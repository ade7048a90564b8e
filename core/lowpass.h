// The output low-pass filter: a cascade of fixed-point biquad sections that
// together form a Butterworth low-pass of twice the section count's order.
// Coefficients are integers scaled by 1024.
#pragma once

#include <cstdint>

class ssLowPass {
public:
    static constexpr int kMaxSections = 8;
    static constexpr int kMinCutoff = 1000;
    struct Section {
        int32_t f1, f2;  // feedback pair
        int32_t b0, b1;  // feed-forward pair
    };

    // Designs the cascade for `cutoff` Hz (clamped to 1000..rate / 2) with
    // `sections` sections (clamped to 1..8) and zeroes the state.
    void Design(int cutoff, int sections, int rate);
    // Zeroes the state of every section of both channels.
    void Reset();

    int SectionCount() const { return count_; }
    int Cutoff() const { return cutoff_; }
    const Section& GetSection(int i) const { return sections_[i]; }

    // One value of the 32-bit mix sum of channel 0 (left) or 1 (right) to
    // a 16-bit output sample.
    int16_t Process(int channel, int32_t v) {
        int64_t x = v >> 5;
        int64_t* w1 = w1_[channel];
        int64_t* w2 = w2_[channel];
        for (int i = 0; i < count_; ++i) {
            const Section& s = sections_[i];
            // Direct form II; 64-bit products and state, divisions truncating
            // toward zero as the fixed-point design expects.
            int64_t w = x + (s.f1 * w1[i] + s.f2 * w2[i]) / 1024;
            int64_t y = (s.b0 * (w + w2[i]) + s.b1 * w1[i]) / 1024;
            w2[i] = w1[i];
            w1[i] = w;
            x = y;
        }
        x >>= 3;
        return static_cast<int16_t>(x < -32768 ? -32768 : x > 32767 ? 32767 : x);
    }

private:
    int count_ = 1;
    int cutoff_ = kMinCutoff;
    Section sections_[kMaxSections] = {};
    int64_t w1_[2][kMaxSections] = {};
    int64_t w2_[2][kMaxSections] = {};
};

// Butterworth low-pass filters: the design shared by the output filter of the
// mix and the filters drivers put on single chips, and the output filter
// itself (a cascade of second-order sections that together form a low-pass
// of twice the section count's order).
//
// The sections run in double precision: with coefficients of a few
// fractional bits and truncating integer state, low corners lose up to 3 dB
// in the pass band and quiet signals vanish altogether in deep cascades, and
// corners near half the rate put the poles on the unit circle. A corner at
// or above half the rate filters nothing: the signal passes unchanged.
#pragma once

#include <cmath>
#include <cstdint>

// One second-order section in direct form II:
//   w = x + a1 w1 + a2 w2;  y = b0 (w + w2) + b1 w1
// (b0 serves as b2: the zeros of a low-pass section are both at z = -1).
struct ssLowPassSection {
    double a1 = 0, a2 = 0;  // feedback
    double b0 = 0, b1 = 0;  // feed-forward
};

// The two state values of one section.
struct ssLowPassState {
    double w1 = 0, w2 = 0;
};

// Designs `sections` (at least 1) bilinear-transform sections of a
// Butterworth low-pass of order 2 x sections with its corner at `cutoff` Hz;
// section i takes the pole pair at the angle (2i + 1) pi / (4 sections).
// Answers the number of sections to run: 0 when the corner is at or above
// half the rate (or the rate is not positive), where the filter passes the
// signal unchanged.
int ssDesignLowPass(int rate, int cutoff, int sections, ssLowPassSection* out);

// One sample through `count` sections with their state.
inline double ssRunLowPass(const ssLowPassSection* s, ssLowPassState* state, int count, double x) {
    for (int i = 0; i < count; ++i) {
        ssLowPassState& st = state[i];
        double w = x + s[i].a1 * st.w1 + s[i].a2 * st.w2;
        // A decaying tail would otherwise end in subnormal numbers, which
        // the processor handles hundreds of times slower.
        if (std::fabs(w) < 1e-20) w = 0;
        const double y = s[i].b0 * (w + st.w2) + s[i].b1 * st.w1;
        st.w2 = st.w1;
        st.w1 = w;
        x = y;
    }
    return x;
}

// The output filter of the mix: the 32-bit sum (256 times the 16-bit level)
// in, a 16-bit sample out.
class ssLowPass {
public:
    static constexpr int kMaxSections = 8;
    static constexpr int kMinCutoff = 1000;

    // Designs the cascade for `cutoff` Hz (at least 1000, at most rate / 2)
    // with `sections` sections (clamped to 1..8) and zeroes the state. At
    // rate / 2 no section runs and the sum passes unfiltered.
    void Design(int cutoff, int sections, int rate);
    // Zeroes the state of every section of both channels.
    void Reset();

    int SectionCount() const { return count_; }
    // Sections that filter: 0 when the cutoff is half the rate.
    int ActiveSections() const { return active_; }
    int Cutoff() const { return cutoff_; }
    const ssLowPassSection& GetSection(int i) const { return sections_[i]; }

    // One value of the 32-bit mix sum of channel 0 (left) or 1 (right) to
    // a 16-bit output sample.
    int16_t Process(int channel, int32_t v) {
        if (active_ == 0) return clamp16(static_cast<int64_t>(v >> 8));
        const double y = ssRunLowPass(sections_, state_[channel], active_, static_cast<double>(v)) / 256.0;
        return clamp16(static_cast<int64_t>(std::floor(y + 0.5)));
    }

private:
    static int16_t clamp16(int64_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

    int count_ = 1;
    int active_ = 0;
    int cutoff_ = kMinCutoff;
    ssLowPassSection sections_[kMaxSections] = {};
    ssLowPassState state_[2][kMaxSections] = {};
};

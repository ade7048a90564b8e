#include "core/lowpass.h"

#include <algorithm>
#include <numbers>

int ssDesignLowPass(int rate, int cutoff, int sections, ssLowPassSection* out) {
    if (rate <= 0 || sections <= 0 || cutoff <= 0) return 0;
    // At half the rate K = tan(pi / 2) and every pole sits on the unit
    // circle; such a corner cuts nothing anyway.
    if (2 * static_cast<int64_t>(cutoff) >= rate) return 0;
    // Bilinear transform of the analog prototype, pre-warped at the corner.
    const double pi = std::numbers::pi;
    const double k = std::tan(pi * cutoff / rate);
    const double k2 = k * k;
    for (int i = 0; i < sections; ++i) {
        const double e = 2.0 * k * std::cos((2 * i + 1) * pi / (4.0 * sections));
        const double g = 1.0 / (1.0 + e + k2);
        ssLowPassSection& s = out[i];
        s.a1 = -2.0 * (k2 - 1.0) * g;
        s.a2 = -(1.0 - e + k2) * g;
        s.b0 = k2 * g;
        s.b1 = 2.0 * k2 * g;
    }
    return sections;
}

void ssLowPass::Design(int cutoff, int sections, int rate) {
    int fc = std::max(cutoff, kMinCutoff);
    fc = std::min(fc, rate / 2);
    count_ = std::clamp(sections, 1, kMaxSections);
    cutoff_ = fc;
    active_ = ssDesignLowPass(rate, fc, count_, sections_);
    Reset();
}

void ssLowPass::Reset() {
    for (auto& channel : state_)
        for (ssLowPassState& s : channel) s = {};
}

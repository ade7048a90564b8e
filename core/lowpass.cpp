#include "core/lowpass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void ssLowPass::Design(int cutoff, int sections, int rate) {
    int fc = std::max(cutoff, kMinCutoff);
    fc = std::min(fc, rate / 2);
    count_ = std::clamp(sections, 1, kMaxSections);
    cutoff_ = fc;
    // Bilinear transform of the analog Butterworth prototype, pre-warped at
    // the cut-off; section i takes the pole pair at angle (2i + 1) pi / 4n.
    const double pi = std::numbers::pi;
    const double k = std::tan(pi * fc / rate);
    const double k2 = k * k;
    for (int i = 0; i < count_; ++i) {
        const double c = 2.0 * k * std::cos((2 * i + 1) * pi / (4.0 * count_));
        const double t = 1.0 / (1.0 + c + k2);
        Section& s = sections_[i];
        s.f1 = static_cast<int32_t>(std::trunc(-2.0 * (k2 - 1.0) * t * 1024.0));
        s.f2 = static_cast<int32_t>(std::trunc(-(1.0 - c + k2) * t * 1024.0));
        s.b0 = static_cast<int32_t>(std::trunc(k2 * t * 1024.0));
        s.b1 = static_cast<int32_t>(std::trunc(2.0 * k2 * t * 1024.0));
    }
    Reset();
}

void ssLowPass::Reset() {
    for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < kMaxSections; ++i) {
            w1_[ch][i] = 0;
            w2_[ch][i] = 0;
        }
    }
}

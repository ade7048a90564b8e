/*
 * Turns recent stereo output into logarithmic band levels. Feed keeps the last size_ frames in one
 * ring per side; Compute windows and transforms each ring, folds the bins into bands and publishes
 * both rows under levels_mutex_, where CopyBands reads them. The rings, the write position and the
 * work buffers have no lock, so Feed and Compute must not overlap. The sine, window, bit-reversal
 * and band tables are built once in the constructor.
 */
#include "core/fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Each band is 1.4 times as wide as the band below it.
constexpr double kBandRatio = 1.4;
// Full scale of the mix sum: a 16-bit sample times the unit gain of 256.
constexpr double kFullScale = 8388608.0;  // 2^23

int log2_of(int n) {
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    return bits;
}

}  // namespace

int ssFft::ClampSize(int requested) {
    if (requested <= kMinSize) return kMinSize;
    if (requested >= kMaxSize) return kMaxSize;
    // Doubles while the result still fits: 3000 gives 2048, because 4096 would exceed it.
    int n = kMinSize;
    while (n * 2 <= requested) n *= 2;
    return n;
}

ssFft::ssFft(int size, int band_count, double top_frequency, double sample_rate, int window)
    : size_(ClampSize(size)),
      band_count_(std::clamp(band_count, 1, kMaxBands)),
      window_type_(window >= kWindowHann && window <= kWindowBlackman ? window : kWindowNone) {
    const size_t n = static_cast<size_t>(size_);
    sin_.resize(n);
    cos_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / size_;
        sin_[i] = std::sin(x);
        cos_[i] = std::cos(x);
    }
    // Reads cos_, so the trigonometric tables must be filled first.
    BuildWindow();

    bit_reverse_.resize(n);
    const int bits = log2_of(size_);
    for (size_t i = 0; i < n; ++i) {
        // Mirrors the index within its bits: for size 16, 3 (0011) becomes 12 (1100).
        uint32_t r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (size_t(1) << b)) r |= 1u << (bits - 1 - b);
        bit_reverse_[i] = static_cast<uint16_t>(r);
    }

    left_.assign(n, 0);
    right_.assign(n, 0);
    work_.assign(n, {0.0, 0.0});
    magnitude_.assign(n, 0.0);
    left_levels_.assign(static_cast<size_t>(band_count_), 0);
    right_levels_.assign(static_cast<size_t>(band_count_), 0);
    BuildBandMap(top_frequency, sample_rate);
}

void ssFft::BuildWindow() {
    window_.assign(static_cast<size_t>(size_), 1.0);
    for (int i = 0; i < size_; ++i) {
        const double c1 = cos_[static_cast<size_t>(i)];
        // The cosine of the doubled angle comes from the same table, with the index wrapped at one
        // full turn.
        const double c2 = cos_[static_cast<size_t>((2 * i) % size_)];
        double w = 1.0;
        switch (window_type_) {
            case kWindowHann: w = 0.5 - 0.5 * c1; break;
            case kWindowHamming: w = 0.54 - 0.46 * c1; break;
            case kWindowBlackman: w = 0.42 - 0.5 * c1 + 0.08 * c2; break;
            default: break;
        }
        window_[static_cast<size_t>(i)] = w;
    }
}

void ssFft::BuildBandMap(double top_frequency, double sample_rate) {
    bins_per_band_.assign(static_cast<size_t>(band_count_), 0);
    if (top_frequency > 0 && sample_rate > 0) {
        for (int i = 1; i < (size_ + 1) / 2; ++i) {
            const double f = i * sample_rate / size_;
            // Position on a scale of 1.4-fold steps that reaches band_count_ at top_frequency.
            // With 16 bands to 11025 Hz, size 1024 and 44100 Hz, bin 2 (86.1 Hz) gives about 1.58,
            // so band 1; bin 256 is exactly 11025 Hz and ends the loop.
            const double l = std::log(f / top_frequency) / std::log(kBandRatio) + band_count_;
            if (l >= band_count_) break;
            const int band = l <= 0 ? 0 : static_cast<int>(l);
            ++bins_per_band_[static_cast<size_t>(band)];
        }
    }
    // An empty band takes a bin from the band above.
    for (int k = 0; k + 1 < band_count_; ++k) {
        // Borrowing may push the band above below zero, and its own turn then borrows further up:
        // 0, 0, 3 becomes 1, -1, 3 and then 1, 1, 1. The last band has no lender; a count of zero
        // or less gives it level 0.
        while (bins_per_band_[static_cast<size_t>(k)] <= 0) {
            ++bins_per_band_[static_cast<size_t>(k)];
            --bins_per_band_[static_cast<size_t>(k + 1)];
        }
    }
}

void ssFft::Feed(const int32_t* frames, int count) {
    if (!frames || count <= 0) return;
    if (count >= size_) {
        // Only the newest size_ frames matter. They fill the ring from index 0, so the oldest
        // sample sits there and the write position returns to 0.
        const int32_t* last = frames + 2 * static_cast<size_t>(count - size_);
        for (int i = 0; i < size_; ++i) {
            left_[static_cast<size_t>(i)] = last[2 * i];
            right_[static_cast<size_t>(i)] = last[2 * i + 1];
        }
        write_pos_ = 0;
        return;
    }
    int pos = write_pos_;
    for (int i = 0; i < count; ++i) {
        left_[static_cast<size_t>(pos)] = frames[2 * i];
        right_[static_cast<size_t>(pos)] = frames[2 * i + 1];
        if (++pos == size_) pos = 0;
    }
    write_pos_ = pos;
}

void ssFft::Transform(const std::vector<int32_t>& ring) {
    const size_t n = static_cast<size_t>(size_);
    double* w = reinterpret_cast<double*>(work_.data());  // re, im pairs
    // The ring is read in time order, oldest sample first (the one at the
    // write position), so that the window's edges fall on the ends of the
    // stretch of signal and not somewhere in its middle.
    const size_t oldest = static_cast<size_t>(write_pos_);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = oldest + i < n ? oldest + i : oldest + i - n;
        w[2 * i] = ring[at] * window_[i];
        w[2 * i + 1] = 0.0;
    }

    // Radix-2 decimation in frequency: a' = a + b, b' = (a - b) e^(-2 pi i t / n).
    for (size_t half = n / 2; half >= 1; half /= 2) {
        // Stride through the full-turn tables: 1 in the first pass, doubled in each later one. For
        // n = 16 and half = 4, t takes 0, 2, 4, 6.
        const size_t step = n / (2 * half);
        for (size_t block = 0; block < n; block += 2 * half) {
            double* a = w + 2 * block;
            double* b = a + 2 * half;
            for (size_t k = 0, t = 0; k < half; ++k, t += step) {
                // Both differences are taken before a is overwritten with the sum.
                const double dr = a[2 * k] - b[2 * k];
                const double di = a[2 * k + 1] - b[2 * k + 1];
                a[2 * k] += b[2 * k];
                a[2 * k + 1] += b[2 * k + 1];
                const double c = cos_[t], sn = sin_[t];
                b[2 * k] = dr * c + di * sn;
                b[2 * k + 1] = di * c - dr * sn;
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t r = bit_reverse_[i];
        // The passes leave the bins in bit-reversed order. Swapping only when i < r moves each
        // pair once; a second swap would undo it.
        if (i < r) std::swap(work_[i], work_[r]);
    }
    const double scale = 1.0 / static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) {
        const double re = w[2 * i] * scale, im = w[2 * i + 1] * scale;
        magnitude_[i] = std::sqrt(re * re + im * im);
    }
}

// Walks the bins upwards once, j carrying on from band to band, and takes the loudest bin of each.
// Adding the mirrored bins j and size_ - j restores the amplitude that a real signal splits
// between them.
void ssFft::Levels(uint8_t* levels) const {
    int j = 1;
    for (int k = 0; k < band_count_; ++k) {
        double a = 0.0;
        for (int c = bins_per_band_[static_cast<size_t>(k)]; c > 0 && j < size_; --c, ++j)
            a = std::max(a, magnitude_[static_cast<size_t>(size_ - j)] + magnitude_[static_cast<size_t>(j)]);
        int level = 0;
        if (a > 0) {
            // One level is 5 dB: a tenth of full scale gives 12, full scale gives 16 and is capped
            // at 15. The test for a > 0 keeps silence out of the logarithm.
            const double l = 4.0 * std::log10(a / kFullScale) + 16.0;
            level = l <= 0 ? 0 : std::min(static_cast<int>(l), kMaxLevel);
        }
        levels[k] = static_cast<uint8_t>(level);
    }
}

void ssFft::Compute() {
    if (!enabled_) {
        // While disabled, the rows are zeroed so that no old levels stay on show; Feed still fills
        // the rings.
        std::lock_guard<std::mutex> guard(levels_mutex_);
        std::fill(left_levels_.begin(), left_levels_.end(), 0);
        std::fill(right_levels_.begin(), right_levels_.end(), 0);
        return;
    }
    // The transforms run outside the lock; only the level rows are shared.
    uint8_t left[kMaxBands], right[kMaxBands];
    Transform(left_);
    Levels(left);
    Transform(right_);
    Levels(right);
    std::lock_guard<std::mutex> guard(levels_mutex_);
    std::copy(left, left + band_count_, left_levels_.begin());
    std::copy(right, right + band_count_, right_levels_.begin());
}

void ssFft::CopyBands(int side, uint8_t* out) const {
    std::lock_guard<std::mutex> guard(levels_mutex_);
    // GetBands takes no lock itself, which lets it be called here with the mutex held. Each call
    // copies one side, so two calls may straddle a Compute.
    const uint8_t* bands = GetBands(side);
    if (bands)
        std::copy(bands, bands + band_count_, out);
    else
        std::fill(out, out + band_count_, 0);
}

const uint8_t* ssFft::GetBands(int side) const {
    if (side == 0) return left_levels_.data();
    if (side == 1) return right_levels_.data();
    return nullptr;
}

int ssFft::SetEnabled(int value) {
    const int previous = enabled_;
    // Any value but -1 is stored, and any non-zero one enables. The rows change only at the next
    // Compute.
    if (value != -1) enabled_ = value;
    return previous;
}

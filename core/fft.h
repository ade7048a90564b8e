// Spectrum analyser: turns the mixed output into two rows of band levels
// (left and right, 0 to 15) for the spectrum view. The mixer feeds it every
// rendered block of the 32-bit stereo mix sum and recomputes the levels every
// few blocks; the screen copies the level rows after each slice (CopyBands,
// under the analyser's own lock, since the sound thread may be computing).
#pragma once

#include <complex>
#include <cstdint>
#include <mutex>
#include <vector>

class ssIfFft {
public:
    virtual ~ssIfFft() = default;
    // Interleaved stereo frames of two int32 each (left, right).
    virtual void Feed(const int32_t* frames, int count) = 0;
    virtual void Compute() = 0;
    // The band levels of side 0 (left) or 1 (right), one byte each; null for
    // any other side.
    virtual const uint8_t* GetBands(int side) const = 0;
    // Copies the band levels of a side into out (GetBandCount bytes) while no
    // computation rewrites them; zeros for any other side.
    virtual void CopyBands(int side, uint8_t* out) const = 0;
    virtual int GetBandCount() const = 0;
    // Answers the previous enabled value; sets the new one unless value is -1.
    virtual int SetEnabled(int value) = 0;
};

class ssFft final : public ssIfFft {
public:
    enum Window { kWindowNone = 0, kWindowHann = 1, kWindowHamming = 2, kWindowBlackman = 3 };

    // Transform lengths the analyser accepts; other sizes are rounded down to
    // a power of two and kept in this range.
    static constexpr int kMinSize = 16;
    static constexpr int kMaxSize = 65536;  // bit-reversal indices are 16 bits
    static constexpr int kMaxBands = 256;
    static constexpr int kMaxLevel = 15;

    // size is `fft_size`; the sound task passes 16 bands up to 11025 Hz at
    // `sampling_rate` with the window of `fft_winfnc`.
    ssFft(int size, int band_count, double top_frequency, double sample_rate, int window);

    void Feed(const int32_t* frames, int count) override;
    void Compute() override;
    const uint8_t* GetBands(int side) const override;
    void CopyBands(int side, uint8_t* out) const override;
    int GetBandCount() const override { return band_count_; }
    int SetEnabled(int value) override;

    int Size() const { return size_; }
    int WindowType() const { return window_type_; }
    int WritePosition() const { return write_pos_; }
    const std::vector<int>& BinsPerBand() const { return bins_per_band_; }
    // |X[k]| / n of the last transform.
    const std::vector<double>& Magnitudes() const { return magnitude_; }

    // The size actually used for a requested `fft_size`.
    static int ClampSize(int requested);

private:
    void BuildWindow();
    void BuildBandMap(double top_frequency, double sample_rate);
    void Transform(const std::vector<int32_t>& ring);
    void Levels(uint8_t* levels) const;

    int size_;
    int band_count_;
    int enabled_ = 1;
    int write_pos_ = 0;
    std::vector<double> sin_;
    std::vector<double> cos_;
    int window_type_;
    std::vector<double> window_;
    std::vector<int32_t> left_;
    std::vector<int32_t> right_;
    std::vector<std::complex<double>> work_;
    std::vector<double> magnitude_;
    std::vector<int> bins_per_band_;
    mutable std::mutex levels_mutex_;  // the level rows, between Compute and CopyBands
    std::vector<uint8_t> left_levels_;
    std::vector<uint8_t> right_levels_;
    std::vector<uint16_t> bit_reverse_;
};

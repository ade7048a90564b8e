// What the fmx adaptors share: the step from the chip's sample rate to the
// output rate, the render loop over the host's frames, and the OPN adaptors'
// register writes and FM+SSG mix.
//
// Time runs in 16.16 units, 65536 per output frame; each chip sample lasts
// `step` units (output rate x 65536 / chip rate). Without interpolation an
// output frame holds the newest chip sample of its period (sample and hold);
// with it, the chip samples are averaged over the period by the part of it
// each covers (area average). A run of equal chip samples adds as one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

template <int N>
class ssFmxResampler {
 public:
  // The largest render in one go: the positions' difference stays well
  // inside 31 bits.
  static constexpr unsigned kMaxFrames = 8192;

  void Start(uint32_t output_rate, uint32_t chip_rate) {
    step_ = chip_rate ? uint32_t(uint64_t(output_rate) * 65536 / chip_rate) : 65536;
    if (step_ == 0) step_ = 1;
    chip_time_ = output_time_ = 0;
    std::fill(current_, current_ + N, 0);
  }
  void SetInterpolation(bool on) { interpolation_ = on; }
  bool Interpolation() const { return interpolation_; }
  uint32_t Step() const { return step_; }
  // Positions, for tests: both move by the same amount.
  uint32_t ChipTime() const { return chip_time_; }
  uint32_t OutputTime() const { return output_time_; }
  void OffsetTimes(uint32_t offset) {
    chip_time_ += offset;
    output_time_ += offset;
  }

  // The chip samples the next `frames` (at most kMaxFrames) output frames
  // take.
  uint32_t ChipFramesFor(unsigned frames) const {
    const int32_t ahead = int32_t(output_time_ + uint32_t(frames) * 65536u - chip_time_);
    return ahead > 0 ? uint32_t((uint64_t(uint32_t(ahead)) + step_ - 1) / step_) : 0;
  }

  // One output frame into s from a source of chip samples:
  // source.Take(max, value) gives up to max samples equal to value[0..N).
  template <class Source>
  void Next(int64_t (&s)[N], Source& source) {
    if (interpolation_)
      Next<true>(s, source);
    else
      Next<false>(s, source);
  }
  // The same with the interpolation fixed, for loops that branch on it once.
  template <bool kInterpolation, class Source>
  void Next(int64_t (&s)[N], Source& source) {
    if constexpr (kInterpolation) {
      const int64_t w = std::min<int64_t>(int32_t(chip_time_ - output_time_), 65536);
      for (int k = 0; k < N; ++k) s[k] = w * current_[k];
    }
    output_time_ += 65536;
    int64_t remaining = int32_t(output_time_ - chip_time_);
    if (remaining > 0) {
      // The samples that start before the frame ends.
      const uint32_t need = 1 + (uint32_t(remaining) - 1) / step_;
      for (uint32_t left = need; left > 0;) {
        const int32_t* value;
        const uint32_t n = source.Take(left, value);
        std::copy(value, value + N, current_);
        if constexpr (kInterpolation) {
          const int64_t span = int64_t(n) * step_;
          const int64_t part = std::min(span, remaining);
          for (int k = 0; k < N; ++k) s[k] += part * current_[k];
          remaining -= span;
        }
        left -= n;
      }
      chip_time_ += need * step_;
    }
    if constexpr (kInterpolation) {
      for (int k = 0; k < N; ++k) s[k] /= 65536;
    } else {
      for (int k = 0; k < N; ++k) s[k] = current_[k];
    }
  }

  // Area averages of `frames` output frames, run by run instead of frame by
  // frame: each run the source gives whole adds to the frames it overlaps,
  // so the sums are Next's. Usable when a chip sample is shorter than a
  // frame and the held sample reaches less than a sample's length into the
  // next frame (as after Start and after every render).
  bool CanAverageRuns() const {
    return interpolation_ && step_ < 65536 && uint32_t(chip_time_ - output_time_) < step_;
  }
  //
  // The sums are taken in doubles, where they are exact: a weight is below
  // 2^17, a value below 2^31 in magnitude and the weights of a frame add up
  // to 65536, so that no sum reaches 2^48; the division by 65536 only moves
  // the exponent, and the conversion truncates toward zero as the integer
  // division does.
  template <class Source, class Emit>
  void AverageRuns(unsigned first, unsigned frames, Source& source, Emit& emit) {
    double value[N];
    for (int k = 0; k < N; ++k) value[k] = current_[k];
    // The held run's time past the frame's start.
    int64_t left = int32_t(chip_time_ - output_time_);
    uint32_t chip_time = chip_time_;
    for (unsigned i = 0; i < frames; ++i) {
      int64_t s[N];
      if (left >= 65536) {
        for (int k = 0; k < N; ++k) s[k] = int64_t(value[k]);
        left -= 65536;
      } else {
        double sum[N];
        const double w = double(left);
        for (int k = 0; k < N; ++k) sum[k] = w * value[k];
        int64_t rem = 65536 - left;
        for (;;) {
          const int32_t* v;
          const uint32_t n = source.Take(UINT32_MAX, v);
          for (int k = 0; k < N; ++k) value[k] = v[k];
          const int64_t span = int64_t(n) * step_;
          chip_time += uint32_t(span);
          if (span >= rem) {
            const double part = double(rem);
            for (int k = 0; k < N; ++k) sum[k] += part * value[k];
            left = span - rem;
            break;
          }
          const double part = double(span);
          for (int k = 0; k < N; ++k) sum[k] += part * value[k];
          rem -= span;
        }
        for (int k = 0; k < N; ++k) s[k] = int64_t(sum[k] * (1.0 / 65536));
      }
      emit(first + i, s);
    }
    chip_time_ = chip_time;
    output_time_ += uint32_t(frames) * 65536u;
    for (int k = 0; k < N; ++k) current_[k] = int32_t(value[k]);
  }

 private:
  bool interpolation_ = true;
  uint32_t step_ = 65536;
  uint32_t chip_time_ = 0;    // compared only by difference
  uint32_t output_time_ = 0;
  int32_t current_[N] = {};
};

// Renders `frames` output frames of a host's chip: emit(i, s) stores output
// frame i from its N resampled values.
template <int N, class Host, class Emit>
void ssFmxRender(ssFmxResampler<N>& resampler, Host& host, unsigned frames, Emit&& emit) {
  for (unsigned done = 0; done < frames;) {
    const unsigned n = std::min(frames - done, ssFmxResampler<N>::kMaxFrames);
    typename Host::Frames source(host, resampler.ChipFramesFor(n));
    if (resampler.CanAverageRuns()) {
      resampler.AverageRuns(done, n, source, emit);
    } else if (resampler.Interpolation()) {
      for (unsigned i = 0; i < n; ++i) {
        int64_t s[N];
        resampler.template Next<true>(s, source);
        emit(done + i, s);
      }
    } else {
      for (unsigned i = 0; i < n; ++i) {
        int64_t s[N];
        resampler.template Next<false>(s, source);
        emit(done + i, s);
      }
    }
    done += n;
  }
}

// Output frames of a host whose chip frames are left, right and SSG (the
// OPN adaptors with an SSG in the core): each side = (side x fm_gain + SSG x
// ssg_gain) / 4096, truncating, unclipped, as 32-bit pairs.
template <class Host>
void ssFmxRenderFmAndSsg(ssFmxResampler<3>& resampler, Host& host, int32_t* out, unsigned frames,
                         int64_t fm_gain, int64_t ssg_gain) {
  ssFmxRender(resampler, host, frames, [&](unsigned i, const int64_t (&s)[3]) {
    out[2 * i] = int32_t((s[0] * fm_gain + s[2] * ssg_gain) / 4096);
    out[2 * i + 1] = int32_t((s[1] * fm_gain + s[2] * ssg_gain) / 4096);
  });
}

// A register write (0x000-0x1FF) of the OPN adaptors whose core plays the
// SSG: SSG registers go to the display-only SSG as well and, like the
// part-2 registers 0x100-0x10F (ADPCM), do not advance the core; the other
// writes render their busy time into the ring.
template <class Host, class Ssg>
void ssFmxWriteOpnRegister(Host& host, Ssg& ssg, int reg, int data) {
  auto& chip = host.FmxChip();
  const uint8_t d = uint8_t(data);
  if (reg < 16) {
    ssg.Write(0, reg);
    ssg.Write(1, data);
    host.SetRenderOnWrite(false);
    chip.WriteAddress(uint8_t(reg));
    chip.WriteData(d);
  } else if (reg < 0x100) {
    host.SetRenderOnWrite(true);
    chip.WriteAddress(uint8_t(reg));
    chip.WriteData(d);
  } else {
    host.SetRenderOnWrite(reg >= 0x110);
    chip.WriteAddressHi(uint8_t(reg));
    chip.WriteDataHi(d);
  }
}

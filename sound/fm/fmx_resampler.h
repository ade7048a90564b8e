// What the fmx adaptors share: the step from the chip's sample rate to the
// output rate, and the OPN adaptors' register writes and FM+SSG mix.
//
// Time runs in 16.16 units, 65536 per output frame; each chip sample lasts
// `step` units (output rate x 65536 / chip rate). Without interpolation an
// output frame holds the newest chip sample of its period (sample and hold);
// with it, the chip samples are averaged over the period by the part of it
// each covers (area average).
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

template <int N>
class ssFmxResampler {
 public:
  void Start(uint32_t output_rate, uint32_t chip_rate) {
    step_ = chip_rate ? uint32_t(uint64_t(output_rate) * 65536 / chip_rate) : 65536;
    if (step_ == 0) step_ = 1;
    chip_time_ = output_time_ = 0;
    std::fill(current_, current_ + N, 0);
  }
  void SetInterpolation(bool on) { interpolation_ = on; }
  bool Interpolation() const { return interpolation_; }
  uint32_t Step() const { return step_; }

  // One output frame into s from a host of chip frames: host.NextFrame
  // (frame&) gives the next frame, whose data holds the N values.
  template <class Host>
  void NextFrom(int64_t (&s)[N], Host& host) {
    Next(s, [&host](int32_t* sample) {
      typename Host::frame f;
      host.NextFrame(f);
      std::copy(std::begin(f.data), std::end(f.data), sample);
    });
  }

  // One output frame into s; fetch(int32_t* sample) loads the next chip
  // sample (N values).
  template <class Fetch>
  void Next(int64_t (&s)[N], Fetch&& fetch) {
    if (!interpolation_) {
      output_time_ += 65536;
      while (int32_t(output_time_ - chip_time_) > 0) Advance(fetch);
      for (int k = 0; k < N; ++k) s[k] = current_[k];
      return;
    }
    const int64_t w = std::min<int64_t>(int32_t(chip_time_ - output_time_), 65536);
    for (int k = 0; k < N; ++k) s[k] = w * current_[k];
    output_time_ += 65536;
    int64_t remaining = int32_t(output_time_ - chip_time_);
    while (remaining > 0) {
      Advance(fetch);
      const int64_t part = std::min<int64_t>(step_, remaining);
      for (int k = 0; k < N; ++k) s[k] += part * current_[k];
      remaining -= step_;
    }
    for (int k = 0; k < N; ++k) s[k] /= 65536;
  }

 private:
  template <class Fetch>
  void Advance(Fetch& fetch) {
    fetch(current_);
    chip_time_ += step_;
  }

  bool interpolation_ = true;
  uint32_t step_ = 65536;
  uint32_t chip_time_ = 0;    // compared only by difference
  uint32_t output_time_ = 0;
  int32_t current_[N] = {};
};

// Output frames of a host whose chip frames are left, right and SSG (the
// OPN adaptors with an SSG in the core): each side = (side x fm_gain + SSG x
// ssg_gain) / 4096, truncating, unclipped, as 32-bit pairs.
template <class Host>
void ssFmxRenderFmAndSsg(ssFmxResampler<3>& resampler, Host& host, int32_t* out, unsigned frames,
                         int64_t fm_gain, int64_t ssg_gain) {
  for (unsigned i = 0; i < frames; ++i) {
    int64_t s[3];
    resampler.NextFrom(s, host);
    out[2 * i] = int32_t((s[0] * fm_gain + s[2] * ssg_gain) / 4096);
    out[2 * i + 1] = int32_t((s[1] * fm_gain + s[2] * ssg_gain) / 4096);
  }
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

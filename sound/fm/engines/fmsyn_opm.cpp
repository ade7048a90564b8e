#include "sound/fm/engines/fmsyn_opm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace FM {

namespace {

// LFO waves, 512 steps per cycle: amplitude 0-255 and pitch (stored as
// NOT p) for saw, square, triangle and noise.
int32_t amtable_lfo[4][512];
int32_t pmtable_lfo[4][512];

// Register group g (bits 3-4) addresses operator M1, M2, C1, C2, which are
// voice operators 1, 3, 2, 4.
constexpr int kSlotOf[4] = {0, 2, 1, 3};

// A new value of the C library's generator reduced to one byte.
int random_byte() { return (std::rand() / 17) & 255; }

}  // namespace

void OPM::BuildLfoTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    int r = 0;
    for (int c = 0; c < 512; ++c) {
      const bool h = c < 256;
      const int d = (c + 128) & 511;
      const int a[4] = {255 - c / 2, h ? 255 : 0, h ? 255 - c : c - 256, 0};
      const int p[4] = {int(int8_t(uint8_t(c / 2))), h ? 127 : -128, d < 256 ? d - 128 : 383 - d,
                        0};
      if (c % 4 == 0) r = random_byte();
      for (int w = 0; w < 3; ++w) {
        amtable_lfo[w][c] = a[w];
        pmtable_lfo[w][c] = ~p[w];
      }
      amtable_lfo[3][c] = r;
      pmtable_lfo[3][c] = ~(r - 128);
    }
  });
}

OPM::OPM() {
  for (Voice4& v : ch_) {
    v.SetChip(&chip_);
    v.SetType(kTypeM);
  }
  BuildLfoTables();
}

bool OPM::Init(uint32_t clock, uint32_t rate, bool) {
  clock_ = clock;
  rate_ = rate ? rate : 44100;
  // Chip sample rate clock / 64 over the output rate, 7 fraction bits.
  ratio_ = uint32_t((uint64_t(clock / 64) * 128 + rate_ / 2) / rate_);
  SetTimerClock(clock / 64);
  chip_.SetRatio(ratio_, double(clock) / (64.0 * rate_));
  Reset();
  volume_ = 16384;
  for (Voice4& v : ch_) v.Unmute();
  return true;
}

void OPM::Reset() {
  for (uint32_t r = 0; r < 0x100; ++r) WriteRegister(r, 0);
  WriteRegister(0x19, 0x80);
  ResetTimers();
  status_ = 0;
  noise_ = 12345;
  noise_count_ = 0;
  for (Voice4& v : ch_) v.Reset();
}

void OPM::SetVolume(int half_db) { volume_ = VolumeFromHalfDb(half_db); }

void OPM::SetChannelMask(uint64_t mask) {
  for (int c = 0; c < kChannels; ++c) ch_[c].Mute(((mask >> c) & 1) != 0);
}

void OPM::RaiseStatus(uint32_t bits) {
  if (!(status_ & bits)) {
    status_ |= uint8_t(bits);
    Interrupt(true);
  }
}

void OPM::ClearStatus(uint32_t bits) {
  if (status_ & bits) {
    status_ &= uint8_t(~bits);
    if (!status_) Interrupt(false);
  }
}

// CSM: every timer-A event keys on operator 1 of each channel.
void OPM::OnTimerAOverflow() {
  if (TimerControl() & 0x80)
    for (Voice4& v : ch_) v.KeyOnCsm(1);
}

void OPM::WriteRegister(uint32_t reg, uint32_t data) {
  if (reg >= 0x100) return;
  data &= 0xFF;
  const int c = int(reg & 7);
  switch (reg & 0xFF) {
    case 0x01:
      if (data & 2) {  // LFO reset
        lfo_count_ = 0;
        lfo_count_prev_ = ~0u;
      }
      reg01_ = uint8_t(data);
      break;
    case 0x08:
      ch_[data & 7].SetKeyMask(data >> 3);
      break;
    case 0x0F:
      noise_control_ = data;
      noise_count_ = 0;
      break;
    case 0x10:
    case 0x11:
      WriteTimerA(reg, data);
      break;
    case 0x12:
      WriteTimerB(data);
      break;
    case 0x14:
      if ((TimerControl() & 0x80) && !(data & 0x80))
        for (Voice4& v : ch_) v.KeyOffCsm(1);
      WriteTimerControl(data);
      break;
    case 0x18:
      lfo_freq_ = data;
      lfo_step_ = uint32_t(uint64_t((data & 15) * 32 + 512) * ratio_ >> (15 - (data >> 4)));
      break;
    case 0x19:
      if (data & 0x80)
        pmd_ = uint8_t(data & 0x7F);
      else
        amd_ = uint8_t(data & 0x7F);
      break;
    case 0x1B:
      lfo_waveform_ = data & 3;
      break;
    case 0x20: case 0x21: case 0x22: case 0x23:
    case 0x24: case 0x25: case 0x26: case 0x27:
      ch_[c].SetFeedback(kFBTable[(data >> 3) & 7]);
      ch_[c].SetAlgorithm(data & 7);
      pan_[c] = uint8_t((data >> 6) & 3);
      break;
    case 0x28: case 0x29: case 0x2A: case 0x2B:
    case 0x2C: case 0x2D: case 0x2E: case 0x2F:
      kc_[c] = uint8_t(data);
      ch_[c].SetKeyCode(kc_[c], kf_[c]);
      break;
    case 0x30: case 0x31: case 0x32: case 0x33:
    case 0x34: case 0x35: case 0x36: case 0x37:
      kf_[c] = uint8_t(data >> 2);
      ch_[c].SetKeyCode(kc_[c], kf_[c]);
      break;
    case 0x38: case 0x39: case 0x3A: case 0x3B:
    case 0x3C: case 0x3D: case 0x3E: case 0x3F:
      // PMS to bits 0-2, AMS to bits 4-5.
      for (Slot& s : ch_[c].op) s.SetMS(((data >> 4) | (data << 4)) & 0xFF);
      break;
    default:
      if (reg >= 0x40) SetParameter(reg, data);
      break;
  }
}

void OPM::SetParameter(uint32_t addr, uint32_t data) {
  Slot& s = ch_[addr & 7].op[kSlotOf[(addr >> 3) & 3]];
  switch ((addr >> 5) & 7) {
    case 2:  // DT1, MUL
      s.SetDetune((data >> 4) & 7);
      s.SetMultiple(data & 15);
      break;
    case 3:  // TL
      s.SetTL(data & 0x7F, (TimerControl() & 0x80) != 0);
      break;
    case 4:  // KS, AR
      s.SetKS(data >> 6);
      s.SetAR((data & 31) * 2);
      break;
    case 5:  // AMS-EN, D1R
      s.SetDR((data & 31) * 2);
      s.SetAMON((data & 0x80) != 0);
      break;
    case 6:  // DT2, D2R
      s.SetSR((data & 31) * 2);
      s.SetDetune2(data >> 6);
      break;
    case 7:  // D1L, RR
      s.SetSL(kSLTable[data >> 4]);
      s.SetRR((data & 15) * 4 + 2);
      break;
    default:
      break;
  }
}

// Noise: a 16-bit shift register stepped every (32 - NFRQ) / 2 chip samples.
void OPM::StepNoise() {
  noise_count_ += int32_t(2 * ratio_);
  while (noise_count_ >= 4096) {
    const int n = 32 - int(noise_control_ & 31);
    // NFRQ 31 runs at the NFRQ 30 rate, a little faster.
    noise_count_ -= n == 1 ? 2 * 128 + 7 : n * 128;
    noise_ = (noise_ >> 1) ^ ((noise_ & 1) ? 0x8408u : 0u);
  }
}

void OPM::StepLfo() {
  if (lfo_waveform_ != 3) {
    const uint32_t c = (lfo_count_ >> 15) & 0x1FE;
    chip_.SetPML(uint32_t(int(int8_t((pmtable_lfo[lfo_waveform_][c] * pmd_) >> 7)) + 128));
    chip_.SetAML(uint8_t((amtable_lfo[lfo_waveform_][c] * amd_) >> 7));
  } else if ((lfo_count_ >> 17) != (lfo_count_prev_ >> 17)) {
    const int r = random_byte();
    chip_.SetPML(uint32_t(int(int8_t((pmd_ * (r - 128)) >> 7)) + 128));
    chip_.SetAML(uint8_t((r * amd_) >> 7));
  }
  lfo_count_prev_ = lfo_count_;
  if ((lfo_sample_count_++ & 7) == 7) lfo_count_ += lfo_step_;
}

template <bool kLfo>
void OPM::MixFrames(int32_t* buffer, int frames, int active) {
  const bool noise_on = (noise_control_ & 0x80) != 0;
  for (int i = 0; i < frames; ++i) {
    int sums[4] = {0, 0, 0, 0};  // none, left, right, both
    StepLfo();
    if (noise_on) StepNoise();
    for (int c = 0; c < kChannels - 1; ++c) {
      if (active & (1 << (2 * (kChannels - 1 - c))))
        sums[pan_[c]] += kLfo ? ch_[c].CalcLfo() : ch_[c].Calc();
    }
    if (active & 1) {
      Voice4& v = ch_[kChannels - 1];
      if (noise_on)
        sums[pan_[kChannels - 1]] += kLfo ? v.CalcLfoNoise(noise_) : v.CalcNoise(noise_);
      else
        sums[pan_[kChannels - 1]] += kLfo ? v.CalcLfo() : v.Calc();
    }
    const int left = std::clamp(sums[1] + sums[3], -65536, 65535);
    const int right = std::clamp(sums[2] + sums[3], -65536, 65535);
    buffer[2 * i] += int32_t((int64_t(left) * volume_) >> 14);
    buffer[2 * i + 1] += int32_t((int64_t(right) * volume_) >> 14);
  }
}

// The LFO over frames that no voice reads: its counters and the random
// waveform's draws as StepLfo makes them, and the levels of the last frame.
void OPM::SkipLfo(int frames) {
  if (lfo_waveform_ == 3) {
    for (int i = 0; i < frames; ++i) StepLfo();
    return;
  }
  for (int i = 1; i < frames; ++i) {
    lfo_count_prev_ = lfo_count_;
    if ((lfo_sample_count_++ & 7) == 7) lfo_count_ += lfo_step_;
  }
  if (frames > 0) StepLfo();
}

// Without the LFO the voices share nothing but the noise while a slice
// renders: each renders a block at a time into its pan group's sums.
void OPM::MixBlocks(int32_t* buffer, int frames, int active) {
  constexpr int kBlock = 256;
  static constexpr int kSilence[kBlock] = {};
  const bool noise_on = (noise_control_ & 0x80) != 0;
  // The pan groups some sounding voice goes to; the others read as silence.
  uint32_t groups = 0;
  for (int c = 0; c < kChannels; ++c)
    if (active & (1 << (2 * (kChannels - 1 - c)))) groups |= 1u << pan_[c];
  int sums[4][kBlock];  // none, left, right, both
  const int* left_only = (groups & 2) ? sums[1] : kSilence;
  const int* right_only = (groups & 4) ? sums[2] : kSilence;
  const int* both = (groups & 8) ? sums[3] : kSilence;
  const int64_t volume = volume_;
  uint32_t noise[kBlock];
  for (int done = 0; done < frames;) {
    const int n = std::min(kBlock, frames - done);
    SkipLfo(n);
    if (noise_on) {
      for (int i = 0; i < n; ++i) {
        StepNoise();
        noise[i] = noise_;
      }
    }
    for (uint32_t g = 0; g < 4; ++g)
      if ((groups >> g) & 1) std::fill(sums[g], sums[g] + n, 0);
    for (int c = 0; c < kChannels - 1; ++c)
      if (active & (1 << (2 * (kChannels - 1 - c)))) ch_[c].Render(sums[pan_[c]], n);
    if (active & 1) {
      Voice4& v = ch_[kChannels - 1];
      int* sum = sums[pan_[kChannels - 1]];
      if (noise_on) {
        for (int i = 0; i < n; ++i) sum[i] += v.CalcNoise(noise[i]);
      } else {
        v.Render(sum, n);
      }
    }
    AddPanGroups(buffer + 2 * done, left_only, right_only, both, n, 65536, volume);
    done += n;
  }
}

void OPM::Mix(int32_t* buffer, int frames) {
  if (frames <= 0) return;
  // Two bits per channel, channel 1 on top: bit 0 sounding, bit 1 LFO.
  int active = 0;
  for (Voice4& v : ch_) active = (active << 2) | v.ApplyParameters();
  if (!(active & 0x5555)) return;
  const bool lfo = ((active & 0xAAAA) & ((active & 0x5555) << 1)) && !(reg01_ & 2);
  if (lfo)
    MixFrames<true>(buffer, frames, active);
  else
    MixBlocks(buffer, frames, active);
}

}  // namespace FM

// fmsyn models of the OPN family's FM part on the shared FM core:
//
//   OPNBase    clock, prescaler, operator registers, CSM key-on, FM volume
//   OPN        YM2203: three channels, channel 3 with per-operator pitch,
//              one mono mix to both sides
//   OPNStereo  the same three channels with a panned stereo mix
//
// The six-channel OPNA and OPNB are in fmsyn_opna.h. None of these holds the
// SSG: the chip classes play it through an ssAY8910.
//
// Clock: the FM sample rate is clock / (12 x divider), divider 6, 3 or 2 by
// the prescaler registers 0x2D, 0x2E and 0x2F (clock / 72 by default). The
// timers of the chip classes run in ssFMTimer; the engine keeps the timer
// registers for CSM only.
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmsyn_core.h"

namespace FM {

class OPNBase : public Timer {
 public:
  // Prescaler 0-2: FM clock divider 6, 3, 2 (the SSG takes 4, 2, 1).
  static constexpr uint8_t kFmDivider[3] = {6, 3, 2};
  static constexpr uint8_t kSsgDivider[3] = {4, 2, 1};
  static constexpr uint8_t kForcePrescaler = 255;
  // LFO frequency register (0x22 bits 0-2) to the divisor of its step.
  static constexpr uint32_t kLfoDivisor[8] = {108, 77, 71, 67, 62, 44, 8, 5};

  OPNBase();

  bool Init(uint32_t clock, uint32_t rate);
  // Recomputes the clock ratio, the timer clock and the LFO steps; nothing
  // when p is the current prescaler.
  void SetPrescaler(uint32_t p);
  // Recomputes everything for the current prescaler.
  void ForcePrescaler();
  virtual void Reset();
  // Half-decibel steps; 0 = unity.
  void SetVolume(int half_db) { volume_ = VolumeFromHalfDb(half_db); }
  // Interrupt line of the status logic; the chip classes take interrupts
  // from ssFMTimer, so nothing happens here.
  virtual void Interrupt(bool) {}

  // Timer-A event: in CSM mode all four operators of channel 3 key on.
  void OnTimerAOverflow() override;

  // State, for the adaptors and tests.
  uint32_t GetClock() const { return clock_; }
  uint32_t GetRate() const { return rate_; }
  uint32_t GetRatio() const { return chip_.GetRatio(); }
  uint8_t GetPrescaler() const { return prescaler_; }
  int GetVolume() const { return volume_; }
  uint32_t GetLfoStep(int i) const { return lfo_steps_[i & 7]; }
  uint8_t GetStatus() const { return status_; }

 protected:
  // Operator registers 0x30-0x9F (low byte of the register): bits 0-1 the
  // channel within the group, bits 2-3 the operator (1, 3, 2, 4), bits 4-7
  // the parameter.
  void SetOperatorRegister(Voice4& voice, uint32_t reg, uint32_t data);
  bool CsmMode() const { return (TimerControl() & 0xC0) == 0x80; }
  // Channel 3's pitch: per operator in its special mode (operators 1-3 from
  // the F-numbers of 0xA9, 0xAA and 0xA8, operator 4 the channel's), else
  // the channel's F-number.
  void SetCh3Frequencies(Voice4& ch3, const uint32_t fnum3[3], uint32_t fnum) const;
  // Channel 3's operators at their own F-numbers (control bits 6-7).
  bool Ch3SpecialMode() const { return (TimerControl() & 0xC0) != 0; }
  // Key-off of channel 3's CSM key-on when bit 7 of 0x27 falls, then the
  // timer control itself.
  void WriteModeRegister(uint32_t data);

  int volume_ = 16384;
  uint32_t clock_ = 0;
  uint32_t rate_ = 44100;
  Voice4* csm_ch_ = nullptr;
  uint8_t prescaler_ = 0;
  ChipParams chip_;
  // Per engine: each instance runs at its own clock and rate.
  uint32_t lfo_steps_[8] = {};
};

class OPN : public OPNBase {
 public:
  static constexpr int kChannels = 3;

  OPN();
  ~OPN() override = default;

  // The interpolation flag is accepted and not used.
  bool Init(uint32_t clock, uint32_t rate, bool interpolation);
  void Reset() override;
  // Registers 0x10-0xFF; 0x00-0x0F (the SSG) and 0x100 up are ignored.
  void WriteRegister(uint32_t reg, uint32_t data);
  // Bits 0-2 mute channels 1-3.
  void SetChannelMask(uint64_t mask);
  // Adds `frames` interleaved 32-bit stereo frames (the same value on both
  // sides).
  void Mix(int32_t* buffer, int frames);

  void RaiseStatus(uint32_t bits) override;
  void ClearStatus(uint32_t bits) override;

  // State, for the adaptors and tests.
  const Voice4& GetVoice(int c) const { return ch_[c % kChannels]; }
  uint32_t GetFNumber(int c) const { return fnum_[c % kChannels]; }
  uint32_t GetCh3FNumber(int i) const { return fnum3_[i % 3]; }

 protected:
  // Applies the F-numbers (channel 3 per operator in its special mode) and
  // the parameters; bit c set when channel c sounds.
  int PrepareChannels();
  // Each frame's sum of the sounding channels, limited to 16 bits, handed
  // to out(frame, sum).
  template <typename Out>
  void MixBlocks(int frames, int active, Out out);

  uint32_t fnum_[kChannels] = {};
  uint32_t fnum3_[3] = {};
  uint8_t fnum2_ = 0;   // latch of 0xA4-0xA6
  uint8_t fnum3h_ = 0;  // latch of 0xAC-0xAE
  Voice4 ch_[kChannels];
};

// Three OPN channels mixed to a pan position: 0 full right, 128 centre,
// 255 nearly full left.
class OPNStereo : public OPN {
 public:
  OPNStereo();
  ~OPNStereo() override = default;

  void SetPan(uint8_t pan) { pan_ = pan; }
  uint8_t GetPan() const { return pan_; }
  // Adds `frames` frames: left f x pan / 128, right f x (256 - pan) / 128.
  void Mix(int32_t* buffer, int frames);

 private:
  uint8_t pan_ = 128;
  int32_t gain_[257];
};

}  // namespace FM

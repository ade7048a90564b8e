// fmsyn model of the YM2151 (OPM): eight four-operator voices on the shared
// FM core, the OPM register map, key-code pitch, the hardware LFO with its
// four waveforms, the noise generator on channel 8, CSM key-on from timer A
// and a stereo mixer with output clipping and a volume.
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmsyn_core.h"

namespace FM {

class OPM : public Timer {
 public:
  OPM();

  // The interpolation flag is accepted and not used: the chip rate is folded
  // into the clock ratio.
  bool Init(uint32_t clock, uint32_t rate, bool interpolation);
  void Reset();
  void WriteRegister(uint32_t reg, uint32_t data);
  // Bit c mutes channel c.
  void SetChannelMask(uint64_t mask);
  // Half-decibel steps; 0 = unity.
  void SetVolume(int half_db);
  // Adds `frames` interleaved 32-bit stereo frames.
  void Mix(int32_t* buffer, int frames);

  // Timer-A event: the CSM key-on when register 0x14 bit 7 is set.
  void OnTimerAOverflow() override;
  void RaiseStatus(uint32_t bits) override;
  void ClearStatus(uint32_t bits) override;
  virtual void Interrupt(bool) {}

  // State, for the adaptor and tests.
  uint32_t GetRatio() const { return ratio_; }
  int GetVolume() const { return volume_; }
  uint8_t GetPMD() const { return pmd_; }
  uint8_t GetAMD() const { return amd_; }
  const Voice4& GetVoice(int c) const { return ch_[c & 7]; }

 private:
  static constexpr int kChannels = 8;

  void SetParameter(uint32_t addr, uint32_t data);
  void StepLfo();
  void SkipLfo(int frames);
  void StepNoise();
  template <bool kLfo>
  void MixFrames(int32_t* buffer, int frames, int active);
  void MixBlocks(int32_t* buffer, int frames, int active);
  void BuildLfoTables();

  int volume_ = 16384;
  uint32_t clock_ = 0;
  uint32_t rate_ = 0;
  uint8_t pmd_ = 0, amd_ = 0;
  uint32_t lfo_count_ = 0;
  uint32_t lfo_step_ = 0;
  uint32_t lfo_sample_count_ = 0;
  uint32_t lfo_count_prev_ = ~0u;
  uint32_t lfo_waveform_ = 0;
  uint32_t lfo_freq_ = 0;
  uint32_t ratio_ = 0;
  uint32_t noise_ = 12345;
  int32_t noise_count_ = 0;
  uint32_t noise_control_ = 0;
  uint8_t reg01_ = 0;
  uint8_t kc_[kChannels] = {};
  uint8_t kf_[kChannels] = {};
  uint8_t pan_[kChannels] = {};
  Voice4 ch_[kChannels];
  ChipParams chip_;
};

}  // namespace FM

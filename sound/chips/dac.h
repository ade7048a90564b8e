// Small chips for boards whose sound is not a synthesizer: a stereo sample
// DAC written one value at a time, one wavetable voice with a 4-bit volume,
// and a player of ready-made 16-bit samples.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssDAC : public ssOneOutputChip<SS_OUTPUT_STEREO16> {
 public:
  ssDAC();
  bool Init();

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // Bits 7 (left) and 6 (right), the layout of the YM2612 register 0xB6.
  void SetPan(int value);
  void SetEnabled(bool on) { enabled_ = on; }
  bool IsEnabled() const { return enabled_; }
  void WriteSample(int32_t value);
  void WriteUnsigned8(int v) { WriteSample(unsigned8_[v & 0xFF]); }
  void WriteOffset8(int v) { WriteSample(offset8_[v & 0xFF]); }
  void WriteBit(int bit) { WriteSample(bit ? 8192 : 0); }

  uint8_t GetPendingCount() const { return count_; }

 private:
  struct Pair {
    int32_t left, right;
  };
  Pair ring_[256] = {};
  uint8_t count_ = 0;  // entries written during the current slice
  Pair held_{0, 0}, previous_{0, 0};
  bool enabled_ = true;
  int pan_bits_ = 3;  // bit 1 left, bit 0 right
  int32_t unsigned8_[256] = {};
  int32_t offset8_[256] = {};
  ssChannelInfo info_;
};

class ssSingleTone : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const uint8_t* waveform);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  void SetPeriod(int period);
  // A loop over all 32 waveform bytes instead of the first 16 (a board
  // whose counter steps through the whole waveform ROM); the pitch for a
  // period is then half.
  void SetWholeWaveform(bool on) { phase_mask_ = on ? 0x1FFFFF : 0xFFFFF; }
  // The 4-bit volume the sound program writes (not the mixing level).
  void SetToneVolume(int level);
  using ssSoundChip::SetVolume;
  void SetVolume(int level) { SetToneVolume(level); }

  uint32_t GetStep() const { return step_; }

 private:
  uint32_t rate_ = 0;
  uint8_t notes_[4096] = {};
  uint8_t waveform_[32] = {};
  uint8_t period_ = 0;
  uint16_t volume_level_ = 0;  // 0-60
  uint32_t step_ = 0;
  uint32_t phase_ = 0;  // 20 bits (21 over the whole waveform)
  uint32_t phase_mask_ = 0xFFFFF;
  ssChannelInfo info_;
};

class ssSamples : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  explicit ssSamples(int type) : type_(type) {}
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(int output_rate);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // Starts `data` (owned by the driver, `length` samples at `sample_rate`)
  // from the beginning, replacing a sample already playing.
  void Play(const int16_t* data, uint32_t length, uint32_t sample_rate, bool loop);
  void Stop();
  bool IsPlaying() const { return data_ != nullptr; }

 private:
  int type_;
  uint32_t rate_ = 0;
  const int16_t* data_ = nullptr;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
  uint32_t fraction_ = 0;  // 24 bits
  uint64_t step_ = 0;      // 8.24
  bool loop_ = false;
  ssChannelInfo info_;
};

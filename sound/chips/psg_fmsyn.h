// fmsyn PSG engine: software AY-3-8910 / YM2149 with three square-wave tone
// channels, one noise source and one envelope generator, mixed into a 32-bit
// stereo buffer with four sub-samples per output sample.
//
// Fixed point: a tone counter's bit 26 is the square-wave output; the
// envelope counter's bits 24-29 index the 64 levels of the current shape;
// the noise counter's bits 22-31 pick a noise-table word and bits 17-21 a
// bit within it.
//
// Mix and Render pick one of four render paths per call (envelope and noise
// lists or not) and each channel's mode once per call, then render four
// frames at a time, one per 32-bit lane.
#pragma once

#include <cstdint>

class ssFmsynPsg {
 public:
  // type_flag: false for the AY-3-8910 level curve, true for the 32-step one.
  explicit ssFmsynPsg(bool type_flag);

  void Reset();
  void SetClock(int clock, int rate);
  void Write(unsigned reg, unsigned data);
  void SetVolume(double half_db);
  void SetChannelMask(uint64_t mute_mask);
  // Adds the chip's output to both words of each interleaved stereo frame.
  void Mix(int32_t* buffer, int frames);
  // Stores it there instead.
  void Render(int32_t* buffer, int frames);

  uint8_t GetRegister(unsigned reg) const { return reg < 16 ? regs_[reg] : 0; }
  int GetLevel(int index) const { return level_table_[index & 31]; }

 private:
  void UpdateToneStep(int ch);
  void UpdateEnvelopeStep();
  void UpdateOutputLevel(int ch);
  void BuildEnvelopeTable();
  template <bool kAdd>
  void Output(int32_t* buffer, int frames);
  template <bool kEnvelope, bool kNoise, bool kAdd>
  void MixLoop(int32_t* buffer, int frames);
  // Minus the envelope level of each of `subs` sub-samples.
  void ListEnvelope(int32_t* out, int subs, uint32_t& counter) const;
  // A playing channel whose volume register selects the envelope.
  bool UsesEnvelope(int ch) const { return (enable_mask_ & (1 << ch)) && (regs_[8 + ch] & 0x10); }

  uint8_t regs_[16] = {};
  const int32_t* envelope_shape_ = nullptr;
  uint32_t output_level_[3] = {};
  uint32_t tone_counter_[3] = {};
  uint32_t tone_step_[3] = {};
  uint32_t envelope_counter_ = 0, envelope_step_ = 0;
  uint32_t noise_counter_ = 0, noise_step_ = 0;
  uint32_t tone_base_ = 0, envelope_base_ = 0, noise_base_ = 0;
  int enable_mask_ = 0x3F;
  bool type_flag_;
  int32_t envelope_table_[32][32] = {};
  int32_t level_table_[32] = {};
};

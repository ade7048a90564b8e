// SNK wave generator: the small custom tone chip of early SNK boards. One
// voice steps through a 16-entry waveform whose first half comes from four
// registers of two 3-bit samples and whose second half is the inverted
// mirror of the first; a 12-bit frequency register sets how long each step
// lasts (4096 - frequency clock ticks), so a tone is
// clock / (16 x (4096 - frequency)) Hz. Frequency 4095 turns it off.
//
// The chip makes samples at its native rate (clock / 256), each the sum of
// the waveform over 256 ticks, and the windowed-sinc resampler converts them
// to the output rate. One 32-bit mono output.
//
// Threads: written and rendered on the sound thread. No lock of its own.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

struct ssResampler;

class ssSNKWave : public ssOneOutputChip<SS_OUTPUT_MONO32> {
 public:
  static constexpr int kRegisters = 64;  // the image mirrors addresses modulo 64
  static constexpr int kWaveSize = 16;
  static constexpr int kTicksPerSample = 256;
  static constexpr int kSteps = 4096;  // a step lasts kSteps - frequency ticks
  static constexpr int kOff = 4095;    // frequency of the silent generator

  ssSNKWave();
  ~ssSNKWave() override;

  // ---- snkwave.cpp --------------------------------------------------------------
  // output_rate: the mixer's rate (Hz) the native samples are brought to.
  bool Init(uint32_t clock, int output_rate);
  // 0 and 1: frequency bits 6-11 (data bits 2-7) and 0-5; 2-5: waveform
  // pairs; anything else only reaches the image.
  void Write(int reg, uint8_t value);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests ---------------------------------------------------------
  int GetFrequency() const { return frequency_; }
  int16_t GetWave(int i) const { return wave_[i & 15]; }
  uint32_t GetNativeRate() const { return native_rate_; }

 private:
  int32_t NextSample();
  void UpdateView();

  ssChannelInfo info_;
  uint8_t image_[kRegisters] = {};
  uint32_t native_rate_ = 0;
  int frequency_ = 0;  // 12 bits
  int counter_ = 0;    // ticks of the current step, from frequency up to 4096
  int position_ = 0;   // 0-15
  int16_t wave_[kWaveSize] = {};
  uint64_t accumulator_ = 0;  // 2^32 = one native sample
  uint64_t step_ = 0;         // per output frame
  ssResampler* resampler_ = nullptr;
};

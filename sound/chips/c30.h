// Namco wavetable sound generator: voices that play 32-step 4-bit waveforms
// from a wave RAM the driver owns, in the four register layouts of the
// chips that carry it: the C30 (eight voices, stereo or mono, each voice
// switchable to noise), the C15 (eight voices), the three-voice WSG and the
// eight-voice stereo WSG. The driver calls the write method of its layout.
//
// The wave RAM belongs to the driver; waveform bytes outside the size it is
// given read 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"
#include "sound/chips/sample_memory.h"

class ssC30 : public ssOneOutputChip<SS_OUTPUT_STEREO16> {
 public:
  enum Type : int {
    kC30Stereo = 0,
    kC30Mono = 1,
    kC15 = 2,
    kWsg = 3,
    kWsgStereo = 4,
  };
  static constexpr int kMaxVoices = 8;
  static constexpr int kWsgVoices = 3;
  static constexpr int kRegisterSize = 64;
  static constexpr int kWsgRegisterSize = 32;
  static constexpr int kWaveformBytes = 16;  // 32 steps, high nibble first

  explicit ssC30(int type);

  // The C30 stereo layout runs at half the clock, the others at the clock.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const uint8_t* wave_ram, size_t wave_ram_size);

  // The chip's output on or off (on after Init); a board's enable latch.
  void SetEnable(bool on) { enabled_ = on; }
  bool IsEnabled() const { return enabled_; }

  // One write method per register layout; registers past the layout's
  // size are ignored, every other write is stored first.
  void Write(int reg, uint8_t data);           // C30, stereo and mono
  void WriteC15(int reg, uint8_t data);        // C15
  void WriteWsg(int reg, uint8_t data);        // three-voice WSG
  void WriteWsgStereo(int reg, uint8_t data);  // eight-voice stereo WSG

  int GetChannelCount() override { return voices_; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  int GetType() const { return type_; }
  uint32_t GetFrequency(int voice) const { return voice_[voice & 7].frequency; }
  uint32_t GetIncrement(int voice) const { return voice_[voice & 7].increment; }
  bool IsNoise(int voice) const { return voice_[voice & 7].noise_on != 0; }
  int GetLeftVolume(int voice) const { return voice_[voice & 7].left; }
  int GetRightVolume(int voice) const { return voice_[voice & 7].right; }
  uint32_t GetNoiseRegister(int voice) const { return voice_[voice & 7].noise_reg; }
  uint32_t GetCounter(int voice) const { return voice_[voice & 7].counter; }

 private:
  struct Voice {
    uint32_t frequency = 0;  // up to 20 bits
    int left = 0, right = 0;  // 0-15
    uint32_t wave = 0;        // waveform offset into the wave RAM
    uint32_t counter = 0;     // bits 16-20 select the step
    uint32_t increment = 0;
    uint8_t noise_on = 0;     // 0 or 0x80
    uint8_t noise_bit = 0;
    uint32_t noise_fraction = 0;  // 12 bits
    uint32_t noise_reg = 1;
  };

  // Frequency-to-note and increment after a pitch change; `shift` is 20
  // for the C30 and C15, 19 for the WSG layouts (which also run twice as
  // fast).
  void SetFrequency(int v, uint32_t frequency, int shift);
  // Stores a write of a layout with `size` registers; false when outside.
  bool Store(int reg, uint8_t data, int size);
  // The C15 and WSG volume: one 4-bit value for both sides.
  void SetBothVolumes(int v, int volume);
  void ShowVolumes(int v);
  void ShowKey(int v, bool sounding);
  void RenderTone(Voice& s, int16_t* out, unsigned frames);
  void RenderNoise(Voice& s, int16_t* out, unsigned frames, bool muted);

  int type_;
  int voices_;
  bool stereo_ = false;
  bool enabled_ = false;
  int output_rate_ = 44100;
  uint32_t chip_rate_ = 0;
  ssSampleMemory wave_ram_;
  uint8_t mirror_[kRegisterSize] = {};
  Voice voice_[kMaxVoices];
  ssChannelInfo info_[kMaxVoices];
};

// Hudson HuC6280 programmable sound generator: six channels, each playing a
// 32-step, 5-bit waveform at a 12-bit period (f = clock / (32 x period)),
// with a 5-bit volume and a 4-bit left/right balance, a direct-output (DDA)
// mode, a noise generator on channels 5 and 6, and an LFO through which
// channel 2's waveform modulates channel 1's period.
//
// Ten registers: 0 channel select, 1 main balance, 2-7 the selected
// channel's period low / high, control and volume, balance, waveform or DDA
// data, noise; 8 LFO frequency, 9 LFO control.
//
// Phases are unsigned 32-bit with 2^17 units per waveform step: a channel of
// period p advances step / p units per output sample, step being
// clock x 131072 / rate. Attenuations are in table steps of 0.65 dB
// (main + balance + volume, 0-91, index the volume table directly). The
// output is 32-bit stereo summed without limit.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

namespace pce_psg {

inline constexpr int kChannels = 6;
inline constexpr int kRegisters = 10;
inline constexpr int kWaveSteps = 32;
// Phase units per waveform step.
inline constexpr int kPhaseShift = 17;
inline constexpr int kVolumeSteps = 92;
inline constexpr int kNoiseLength = 32768;
// Register image: globals at 0, 1, 8, 9; channel c's registers 2-7 at
// 16 c + r; its waveform writes at 96 + 32 c + i.
inline constexpr int kImageSize = 288;
inline constexpr int kWaveImage = 96;

// volume[k] = 32768 / 10^(0.065 k), rounded: 32768, 28213, 24291, ...
void build_volume_table(int table[kVolumeSteps]);
// Noise levels 20 (flip-flop set) or 2 from a 16-bit shift register.
void build_noise_table(int table[kNoiseLength]);
// note[i] is the note of clock / 32 / i; entry 0 that of period 4096.
void build_note_table(uint8_t table[4096], uint32_t clock);

}  // namespace pce_psg

class ssPCEPSG : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  ssPCEPSG();

  // Always true. Resets the channels and tables; the selected channel, the
  // read mirror, the register image and the LFO frequency stay.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate);
  // Registers 0-9; higher numbers are ignored.
  void Write(int reg, uint8_t data);
  // The last value written to a register; 255 above 9.
  uint8_t Read(int reg) const;

  int GetChannelCount() override { return pce_psg::kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // State, for tests.
  int GetStep() const { return step_; }
  int GetSelected() const { return selected_; }
  int GetPeriod(int c) const { return channel_[c].period; }
  uint32_t GetPhase(int c) const { return channel_[c].phase; }
  uint32_t GetNoisePhase(int c) const { return channel_[c].noise_phase; }
  int GetVolumeTable(int k) const { return volume_table_[k]; }

 private:
  // One channel's generator (registers 2-7).
  struct Channel {
    int period = 0;               // 1-4096 phase divisor, 0 frozen
    int volume = 0;               // attenuation, 0-31
    int balance_left = 0;         // attenuation, 0-30
    int balance_right = 0;
    int8_t wave[pce_psg::kWaveSteps] = {};  // -16..15 (16 until written)
    int8_t dda = 0;               // direct-output sample, -16..15
    int write_index = 0;          // next waveform step written, 0-31
    int control = 0;              // bit 7 on, bit 6 DDA
    uint32_t phase = 0;
    int noise_enable = 0;         // bit 7 of register 7
    int noise_frequency = 0;      // 31 - low five bits
    uint32_t noise_phase = 0;
  };

  void WriteChannel(Channel& ch, int c, int reg, uint8_t data);
  void ResetChannel(Channel& ch);
  // Meter levels of the channel for its attenuation sums; false when the
  // channel is silent for the view.
  void ShowLevels(int c, int left_sum, int right_sum);
  void RenderNoise(Channel& ch, int32_t* out, unsigned frames, int t, int u, bool audible);
  static const int* NoiseTable();
  void RenderDda(const Channel& ch, int32_t* out, unsigned frames, int t, int u, bool audible);
  void RenderWave(Channel& ch, int32_t* out, unsigned frames, int t, int u, bool audible);
  void RenderModulated(Channel& ch, int32_t* out, unsigned frames, int t, int u, bool audible);

  ssChannelInfo channels_[pce_psg::kChannels];
  uint8_t mirror_[pce_psg::kRegisters] = {};
  uint8_t image_[pce_psg::kImageSize] = {};
  int volume_table_[pce_psg::kVolumeSteps] = {};
  uint8_t note_table_[4096] = {};
  int rate_ = 44100;
  int step_ = 0;
  int selected_ = 0;
  int main_left_ = 0;
  int main_right_ = 0;
  uint8_t lfo_control_ = 0;
  int lfo_frequency_ = 0;
  int lfo_depth_[4][256] = {};
  uint32_t lfo_phase_ = 0;
  const int* noise_table_;  // kNoiseLength levels, shared by every chip
  Channel channel_[pce_psg::kChannels];
};

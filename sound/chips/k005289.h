// Konami 005289: two channels, each looping a 32-step, 4-bit waveform from a
// wave ROM of its own, with a 4-bit volume through a fixed curve and a
// 12-bit period. The board latches each channel's period from the address
// bus (the driver stores it with SetLatchedPeriod) and copies it into the
// channel's counter with a separate write (Trigger).
//
// Phases are 16.16 fixed point: the integer part counts waveform steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/chip_memory.h"
#include "sound/chips/one_output_chip.h"

namespace k005289 {

constexpr int kChannels = 2;
constexpr int kWaveSteps = 32;
constexpr int kWaveforms = 8;  // per channel ROM: eight waveforms of 32 bytes
// Output level of each 4-bit volume.
inline constexpr uint8_t kVolumeCurve[16] = {0,   32,  57,  83,  108, 128, 147, 166,
                                             186, 198, 211, 224, 237, 243, 250, 255};

}  // namespace k005289

class ss005289 : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  ss005289();

  // Each wave ROM holds its size in bytes (256 on the boards); waveform
  // bytes outside an image read as 0; output_rate is the mixer's rate (Hz).
  // Both channels silent. Answers true.
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom_a, size_t size_a, const uint8_t* rom_b,
            size_t size_b);
  // Volume from bits 0-3, waveform from bits 5-7.
  void WriteControl(int channel, uint8_t value);
  // The channel's period becomes its latched period.
  void Trigger(int channel);
  // The latch the board fills from the address bus (4096 minus the 12
  // address bits of the latch write); 12 bits are kept.
  void SetLatchedPeriod(int channel, uint32_t period);

  int GetChannelCount() override { return k005289::kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  struct Channel {
    uint16_t period = 0;   // 12-bit
    uint32_t phase = 0;    // 16.16
    uint8_t volume = 0;    // a curve entry
    uint8_t waveform = 0;  // 0-7
    uint8_t wave[k005289::kWaveSteps] = {};  // the selected waveform's bytes
    uint16_t latched = 0;  // 12-bit
  };
  const Channel& GetChannel(int channel) const { return channels_[channel & 1]; }

 private:
  ssChannelInfo info_[k005289::kChannels];
  uint32_t rate_ = 44100;
  uint32_t internal_clock_ = 0;  // the Init clock + 1000
  ssRomView rom_[k005289::kChannels];
  uint8_t note_table_[4096] = {};
  Channel channels_[k005289::kChannels];
};

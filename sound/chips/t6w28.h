// Toshiba T6W28: the stereo member of the SN76496 family (Neo Geo Pocket).
// Two register sets sit behind two write ports. Set 1 holds the tone
// periods that are heard and the left attenuations, set 0 the right
// attenuations and the noise control; one noise generator serves both sides.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"
#include "sound/chips/sn76496.h"

class ssT6W28 : public ssOneOutputChip<SS_OUTPUT_STEREO32> {
 public:
  ssT6W28() = default;

  // output_rate: the mixer's rate (Hz). Always true.
  bool Init(uint32_t clock, int output_rate);
  // side 0 or 1 (only bit 0 is used).
  void Write(int side, int data);

  int GetChannelCount() override { return 4; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  // 16 registers (set 0, then set 1), two big-endian bytes each.
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  int GetRegister(int side, int r) const { return regs_[side & 1][r & 7]; }
  int GetStep() const { return step_; }

 private:
  static constexpr sn76496::NoiseShape kNoise{0x10000, 0x04, 0x08, false};

  void WriteTonePeriod(int side, int r, bool latch, int data);
  void WriteNoiseControl(int side, bool latch, int data);
  void WriteAttenuation(int side, int r, int data);
  void ShowLevels(int channel, int attenuation);
  void StoreImage(int side, int r);
  void RenderPass(int32_t* out, unsigned frames);

  ssChannelInfo channels_[4];
  int rate_ = 44100;
  int volume_table_[16] = {};
  int step_ = 1;
  int zero_period_1024_ = 1;
  uint16_t regs_[2][8] = {};
  uint16_t last_register_[2] = {};
  int volume_[2][4] = {};
  int noise_reg_ = 0x10000;
  // The noise generator runs in set 0's slot 3.
  int period_[2][4] = {};
  int count_[2][4] = {};
  int output_[2][4] = {};
  uint8_t note_table_[4096] = {};
  uint8_t level_table_[16] = {};
  uint8_t image_[32] = {};
};

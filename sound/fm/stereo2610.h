// Two ways Taito boards place the YM2610's output in the stereo field:
//   ssTaito2610_template<E>  a YM2610 on engine class E (ssym2610_fmsyn or
//                            ssym2610_fmx) whose output 0 goes to the mixer
//                            through a 2x2 gain matrix the driver sets
//                            (silent until it does)
//   ssStereo2610             a chip that owns a YM2610 and splits its output
//                            into the chip's left side (output 0) and right
//                            side (output 1), each placed by two levels 0-31
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/chip_level.h"
#include "core/sound_chip.h"
#include "sound/fm/ym2610.h"

template <class E>
class ssTaito2610_template : public E {
 public:
  ssTaito2610_template(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
      : E(timer_a_id, timer_b_id, settings) {}

  // engine: SS_ENGINE_SETTING takes `ym2610_type` of settings; 4 fmx, any
  // other number fmsyn. The caller owns the result.
  static ssYM2610* Create(int timer_a_id, int timer_b_id, int engine, const ssChipSettings& settings);

  ssOutputFormat GetOutputFormat(int output) override {
    return output == 0 ? SS_OUTPUT_STEREO32_MATRIX : E::GetOutputFormat(output);
  }
  // Output 0: entry `sub` (row sub / 2, column sub % 2) of the matrix.
  void SetVolume(int output, int sub, int level) override {
    if (output == 0) matrix_[sub & 3] = ssChipLevel(level);
    else E::SetVolume(output, sub, level);
  }
  int16_t GetVolume(int output, int sub) override {
    return output == 0 ? matrix_[sub & 3] : E::GetVolume(output, sub);
  }

 private:
  int16_t matrix_[4] = {};
};

class ssStereo2610 : public ssSoundChip {
 public:
  static constexpr int kFullLevel = 31;

  // The inner YM2610 takes its engine from settings (`ym2610_type`).
  ssStereo2610(int timer_a_id, int timer_b_id, const ssChipSettings& settings);
  ~ssStereo2610() override { delete chip_; }

  bool Init(uint32_t clock, int output_rate, const uint8_t* adpcm_a = nullptr, size_t adpcm_a_length = 0,
            const uint8_t* adpcm_b = nullptr, size_t adpcm_b_length = 0) {
    return chip_->Init(clock, output_rate, adpcm_a, adpcm_a_length, adpcm_b, adpcm_b_length);
  }
  void Write(int port, int data) { chip_->Write(port, data); }
  uint8_t Read(int port) { return chip_->Read(port); }
  void UploadAdpcmToRealChip(const uint8_t* adpcm_a, size_t adpcm_a_length, const uint8_t* adpcm_b,
                             size_t adpcm_b_length, ssUploadProgress& progress) {
    chip_->UploadAdpcmToRealChip(adpcm_a, adpcm_a_length, adpcm_b, adpcm_b_length, progress);
  }
  // Levels 0-2 (& 31); other indices are ignored. Level 0 places the
  // chip's right side on the right of output 1, 1 on its left; level 2 the
  // chip's left side on the left of output 0, 3 on its right.
  void SetOutputLevel(int index, int level);
  int GetOutputLevel(int index) const { return levels_[index & 3]; }

  int GetOutputCount() override { return chip_->GetOutputCount() + 1; }
  ssOutputFormat GetOutputFormat(int output) override { return chip_->GetOutputFormat(output >= 2 ? 1 : 0); }
  void SetVolume(int output, int sub, int level) override { chip_->SetVolume(output == 2 ? 1 : 0, sub, level); }
  int16_t GetVolume(int output, int sub) override { return chip_->GetVolume(output == 2 ? 1 : 0, sub); }
  int GetChannelCount() override { return chip_->GetChannelCount(); }
  ssChannelInfo* GetChannelInfo(int channel) override { return chip_->GetChannelInfo(channel); }
  int DumpRegisters(uint8_t* dest, int max_len, int start) override {
    return chip_->DumpRegisters(dest, max_len, start);
  }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override { chip_->SetMuteMask(mask); }
  uint64_t GetMuteMask() override { return chip_->GetMuteMask(); }

  // The inner chip (its ssFMTimer part carries the timer interrupt).
  ssYM2610* GetChip() const { return chip_; }

 private:
  ssYM2610* chip_;
  int levels_[4] = {kFullLevel, kFullLevel, kFullLevel, kFullLevel};
};

// fmx engine of the YM2151 (engine 4): fmx::ym2151 hosted by ssFMX, with a
// resampler from the chip's native rate (clock / 64) to the output rate.
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmx/fmx_ym2151.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "sound/fm/ym2151.h"

class ssym2151_fmx : public ssYM2151, public ssFMX<fmx::ym2151, 0> {
 public:
  ssym2151_fmx(int timer_a_id, int timer_b_id, int real_chip);

  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_STEREO32; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  bool Init(uint32_t clock) override;
  int GetEngineGain() override { return 256; }
  void WriteEngine(int reg, int data) override;
  bool HasEngine() const override { return true; }

  // Resampler state, for tests.
  uint32_t GetNativeRate() const { return native_rate_; }
  uint32_t GetStep() const { return step_; }
  uint32_t GetNativePosition() const { return native_pos_; }
  uint32_t GetOutputPosition() const { return output_pos_; }
  bool GetInterpolation() const { return interpolation_; }
  void SetInterpolation(bool on) { interpolation_ = on; }
  // Moves both positions by the same amount (tests of the wrap-around).
  void OffsetPositions(uint32_t offset) {
    native_pos_ += offset;
    output_pos_ += offset;
  }

 private:
  void Fetch();

  uint32_t clock_ = 0;
  uint32_t output_rate_ = 0;
  uint32_t native_rate_ = 0;
  bool interpolation_ = true;
  // In 1/65536 output samples, modulo 2^32, compared only by difference.
  uint32_t native_pos_ = 0;
  uint32_t output_pos_ = 0;
  uint32_t step_ = 65536;
  // The last native sample.
  int32_t last_[2] = {0, 0};
};

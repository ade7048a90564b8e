// fmx engine of the YM2151 (engine 4): fmx::ym2151 hosted by ssFMX, with a
// resampler from the chip's native rate (clock / 64) to the output rate.
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmx/fmx_ym2151.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "sound/fm/fmx_resampler.h"
#include "sound/fm/ym2151.h"

class ssym2151_fmx : public ssYM2151, public ssFMX<fmx::ym2151, 0> {
 public:
  ssym2151_fmx(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings);

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;
  bool Init(uint32_t clock, int output_rate) override;
  void WriteEngine(int reg, int data) override;
  bool HasEngine() const override { return true; }

  // Resampler state, for tests.
  uint32_t GetNativeRate() const { return native_rate_; }
  uint32_t GetStep() const { return resampler_.Step(); }
  uint32_t GetNativePosition() const { return resampler_.ChipTime(); }
  uint32_t GetOutputPosition() const { return resampler_.OutputTime(); }
  bool GetInterpolation() const { return resampler_.Interpolation(); }
  void SetInterpolation(bool on) { resampler_.SetInterpolation(on); }
  // Moves both positions by the same amount (tests of the wrap-around).
  void OffsetPositions(uint32_t offset) { resampler_.OffsetTimes(offset); }

 private:
  uint32_t clock_ = 0;
  uint32_t output_rate_ = 0;
  uint32_t native_rate_ = 0;
  // Native samples: left, right.
  ssFmxResampler<2> resampler_;
};

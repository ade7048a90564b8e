// fmx engine of the YM2203 (engine 4): fmx::ym2203 hosted by ssFMX renders
// FM and SSG together at the chip's rate (clock / 4), resampled to the
// output rate; the inner SSG only keeps the SSG's channel view.
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmx/fmx_opn_chips.h"
#include "sound/fm/engines/fmx/ss_fmx.h"
#include "sound/fm/fmx_resampler.h"
#include "sound/fm/ym2203.h"

class ssym2203_fmx : public ssYM2203, public ssFMX<fmx::ym2203, 1> {
 public:
  ssym2203_fmx(int timer_a_id, int timer_b_id, int real_chip, bool prescaler, bool slot_view,
               const ssChipSettings& settings);

  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_STEREO32; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate) override;
  void SetPartVolume(int part, int level) override;
  void WriteEngine(int reg, int data) override;
  uint8_t ReadEngine(int port) override;
  void SetEngineMuteMask(uint32_t mask) override;
  bool HasEngine() const override { return true; }
  // CSM: the core's timer-A expiry.
  void TimerAOverflow() override;

  // Resampler state, for tests.
  uint32_t GetChipRate() const { return chip_rate_; }
  uint32_t GetStep() const { return resampler_.Step(); }
  bool GetInterpolation() const { return resampler_.Interpolation(); }
  void SetInterpolation(bool on) { resampler_.SetInterpolation(on); }

 private:
  uint32_t clock_hz_ = 0;
  uint32_t output_rate_ = 0;
  uint32_t chip_rate_ = 0;
  // Chip samples: FM, SSG A, B, C.
  ssFmxResampler<4> resampler_;
};

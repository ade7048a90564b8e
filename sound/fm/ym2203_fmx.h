// fmx engine of the YM2203 (engine 4): fmx::ym2203 hosted by ssFMX renders
// FM and SSG together at the chip's rate (clock / 4), resampled to the
// output rate; the inner SSG only keeps the SSG's channel view.
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmx/fmx_opn_chips.h"
#include "sound/fm/fmx_opn_adaptor.h"
#include "sound/fm/ym2203.h"

// Chip samples: FM, SSG A, B, C.
class ssym2203_fmx : public ssFmxOpnAdaptor<ssYM2203, fmx::ym2203, 1, 4> {
 public:
  ssym2203_fmx(int timer_a_id, int timer_b_id, int real_chip, bool prescaler, bool slot_view,
               const ssChipSettings& settings);

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate) override;
  void SetPartVolume(int part, int level) override { SetFmAndSsgPartVolume(part, level); }
  void WriteEngine(int reg, int data) override;
  uint8_t ReadEngine(int port) override;
  void SetEngineMuteMask(uint32_t mask) override;

  void SetInterpolation(bool on) { resampler_.SetInterpolation(on); }
};

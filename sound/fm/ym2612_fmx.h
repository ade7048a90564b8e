// fmx engine of the YM2612 (engine 4): fmx::ym2612 hosted by ssFMX renders
// FM and the DAC at the chip's rate (clock / 144), resampled to the output
// rate with interpolation always on. Its mixing level is 1.4 times the
// level set.
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmx/fmx_opn_chips.h"
#include "sound/fm/fmx_opn_adaptor.h"
#include "sound/fm/ym2612.h"

// Chip samples: left, right.
class ssym2612_fmx : public ssFmxOpnAdaptor<ssYM2612, fmx::ym2612, 2, 2> {
 public:
  ssym2612_fmx(int timer_a_id, int timer_b_id, const ssChipSettings& settings);

  void SetVolume(int output, int gain, int level) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate) override;
  void WriteEngine(int port, int data) override;
  uint8_t ReadEngine(int port) override;
  void SetEngineMuteMask(uint32_t mask) override;
};

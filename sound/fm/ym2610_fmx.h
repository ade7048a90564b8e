// fmx engine of the YM2610 (engine 4): fmx::ym2610 hosted by ssFMX renders
// FM, ADPCM-A, ADPCM-B and SSG together at the chip's rate (clock / 16),
// resampled to the output rate into one 32-bit stereo output; the inner SSG
// only keeps the SSG's channel view. Region 1 is the ADPCM-A ROM, region 2
// the ADPCM-B ROM (both the driver's).
#pragma once

#include <cstdint>

#include "sound/fm/engines/fmx/fmx_opn_chips.h"
#include "sound/fm/fmx_opn_adaptor.h"
#include "sound/fm/ym2610.h"

// Chip samples: left, right, SSG.
class ssym2610_fmx : public ssFmxOpnAdaptor<ssYM2610, fmx::ym2610, 3, 3> {
 public:
  ssym2610_fmx(int timer_a_id, int timer_b_id, const ssChipSettings& settings);

  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  bool Init(uint32_t clock, int output_rate, const uint8_t* adpcm_a = nullptr, size_t adpcm_a_length = 0,
            const uint8_t* adpcm_b = nullptr, size_t adpcm_b_length = 0) override;
  // ADPCM is mixed into the core's FM output: parts 2 and 3 change nothing.
  void SetPartVolume(int part, int level) override { SetFmAndSsgPartVolume(part, level); }
  void WriteEngine(int reg, int data) override;
  uint8_t ReadEngine(int port) override;
  void SetEngineMuteMask(uint32_t mask) override;
};

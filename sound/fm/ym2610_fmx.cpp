// fmx YM2610 adaptor: register writes to fmx::ym2610 (each FM and ADPCM-B
// data write renders its busy time into the ring; SSG and ADPCM-A key and
// level writes of 0x100-0x10F do not), the two ROM regions, and rendering
// resampled from the chip's rate with the FM and SSG part gains.
#include "sound/fm/ym2610_fmx.h"

ssym2610_fmx::ssym2610_fmx(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
    : ssFmxOpnAdaptor(timer_a_id, timer_b_id, settings) {
  // Display only: the core plays the SSG.
  MakeSsg(ssAY8910::kSSGMirror, SS_ENGINE_FMSYN);
}

bool ssym2610_fmx::Init(uint32_t clock, int output_rate, const uint8_t* adpcm_a, size_t adpcm_a_length,
                        const uint8_t* adpcm_b, size_t adpcm_b_length) {
  ssYM2610::Init(clock, output_rate);
  const ssChipSettings& s = Settings();
  StartChip(clock, output_rate);
  SetRegion(fmx::ACCESS_ADPCM_A, adpcm_a, adpcm_a ? adpcm_a_length : 0);
  SetRegion(fmx::ACCESS_ADPCM_B, adpcm_b, adpcm_b ? adpcm_b_length : 0);
  StartSsg(clock, output_rate);
  resampler_.SetInterpolation(s.ym2610_interpolation > 0);
  SetPartVolumesFromSettings();
  SetClockDividers(6, 4);
  SetMuteMask(0);
  return true;
}

void ssym2610_fmx::WriteEngine(int reg, int data) { ssFmxWriteOpnRegister(*this, *ssg_, reg, data); }

uint8_t ssym2610_fmx::ReadEngine(int port) { return chip_.Read(uint32_t(port & 3)); }

void ssym2610_fmx::SetEngineMuteMask(uint32_t mask) {
  ssg_->SetMuteMask((mask >> kEngineSsgShift) & 7);
  chip_.SetOutputMask(~mask);
  chip_.SetSsgOutputMask((~mask >> kEngineSsgShift) & 7);
}

void ssym2610_fmx::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  ssFmxRenderFmAndSsg(resampler_, *this, static_cast<int32_t*>(outputs[0]), frames, fm_gain_, ssg_gain_);
}

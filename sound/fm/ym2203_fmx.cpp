// fmx YM2203 adaptor: register writes to fmx::ym2203 (each data write
// renders its busy time into the ring), rendering resampled from the chip's
// rate, FM and SSG mixed with their part gains.
#include "sound/fm/ym2203_fmx.h"

ssym2203_fmx::ssym2203_fmx(int timer_a_id, int timer_b_id, int real_chip, bool prescaler,
                           bool slot_view, const ssChipSettings& settings)
    : ssFmxOpnAdaptor(timer_a_id, timer_b_id, real_chip, prescaler, slot_view, settings) {
  // Display only: an fmsyn SSG that is never rendered.
  MakeSsg(SS_ENGINE_FMSYN);
}

bool ssym2203_fmx::Init(uint32_t clock, int output_rate) {
  ssYM2203::Init(clock, output_rate);
  const ssChipSettings& s = Settings();
  StartChip(clock, output_rate);
  ssg_->Init(clock / 2, output_rate, RealChip().IsRomeoBound(), RealChip().GetDirectDevice() != nullptr);
  ssg_->SetClock(int(clock / 4));
  resampler_.SetInterpolation(s.ym2203_interpolation > 0);
  SetPartVolumesFromSettings();
  SetClockDividers(6, 4);
  SetMuteMask(0);
  return true;
}

void ssym2203_fmx::WriteEngine(int reg, int data) {
  if (reg < 16) {
    ssg_->Write(0, reg);
    ssg_->Write(1, data);
  }
  // SSG writes do not advance the core.
  SetRenderOnWrite(reg > 15);
  chip_.WriteAddress(uint8_t(reg));
  chip_.WriteData(uint8_t(data));
}

uint8_t ssym2203_fmx::ReadEngine(int port) { return chip_.Read(uint32_t(port & 3)); }

void ssym2203_fmx::SetEngineMuteMask(uint32_t mask) {
  ssg_->SetMuteMask((mask >> kEngineSsgShift) & 7);
  const uint32_t enabled = ~((mask & 7) | ((mask >> 3) & 0x38));
  chip_.SetOutputMask(enabled & 7);
  chip_.SetSsgOutputMask((enabled >> 3) & 7);
}

void ssym2203_fmx::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  const int64_t fm_gain = fm_gain_, ssg_gain = ssg_gain_;
  ssFmxRender(resampler_, *this, frames, [&](unsigned i, const int64_t (&s)[4]) {
    const int32_t v = int32_t((s[0] * fm_gain + ((s[1] + s[2] + s[3]) * ssg_gain * 2) / 3) / 4096);
    out[2 * i] = v;
    out[2 * i + 1] = v;
  });
}

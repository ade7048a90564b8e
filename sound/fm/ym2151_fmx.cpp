// fmx YM2151 adaptor: register writes to fmx::ym2151, rendering through the
// ring of frames made at write time, resampled to the output rate.
#include "sound/fm/ym2151_fmx.h"

#include <algorithm>

ssym2151_fmx::ssym2151_fmx(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings)
    : ssYM2151(timer_a_id, timer_b_id, real_chip, settings) {}

bool ssym2151_fmx::Init(uint32_t clock, int output_rate) {
  ssYM2151::Init(clock, output_rate);
  const ssChipSettings& s = Settings();
  clock_ = clock;
  output_rate_ = uint32_t(output_rate);
  // Integer division drops the fraction: a clock of 3579545 with a prescale of 2 gives 3579545 /
  // 64 = 55930 Hz.
  native_rate_ = clock / (chip_.Engine().ClockPrescale() * 32);
  resampler_.Start(output_rate_, native_rate_);
  chip_.Reset();
  // Empties the ring so that frames made before this Init are not played after it.
  ClearRing();
  resampler_.SetInterpolation(s.ym2151_interpolation > 0);
  SetMuteMask(0);
  return true;
}

void ssym2151_fmx::WriteEngine(int reg, int data) {
  // The address must go first, as it selects the register that the data write then fills.
  chip_.WriteAddress(uint8_t(reg));
  chip_.WriteData(uint8_t(data));
}

void ssym2151_fmx::SetMuteMask(uint64_t mask) {
  ssYM2151::SetMuteMask(mask);
  // The sense is inverted here, a set bit meaning audible: mute mask 0x05 becomes 0xFA, and 0
  // becomes 0xFF.
  chip_.SetOutputMask(uint32_t(~mask) & 0xFF);
}

void ssym2151_fmx::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  // A gain of 4096 is unity, so 2048 halves a sample; 64 bits keep the product from overflowing
  // before the division.
  const int64_t gain = fm_gain_;
  ssFmxRender(resampler_, *this, frames, [&](unsigned i, const int64_t (&s)[2]) {
    out[2 * i] = int32_t(s[0] * gain / 4096);
    out[2 * i + 1] = int32_t(s[1] * gain / 4096);
  });
}

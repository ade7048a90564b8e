// fmx YM2612 adaptor: register writes to fmx::ym2612 (each data write
// renders its busy time into the ring) and rendering resampled from the
// chip's rate.
#include "sound/fm/ym2612_fmx.h"

#include <cmath>

#include "core/chip_level.h"

ssym2612_fmx::ssym2612_fmx(int timer_a_id, int timer_b_id, const ssChipSettings& settings)
    : ssFmxOpnAdaptor(timer_a_id, timer_b_id, false, settings) {}

void ssym2612_fmx::SetVolume(int output, int gain, int level) {
  ssSoundChip::SetVolume(output, gain, int(std::trunc(float(ssChipLevel(level)) * 1.4f)));
}

bool ssym2612_fmx::Init(uint32_t clock, int output_rate) {
  ssYM2612::Init(clock, output_rate);
  StartChip(clock, output_rate);
  resampler_.SetInterpolation(true);
  SetMuteMask(0);
  return true;
}

void ssym2612_fmx::WriteEngine(int port, int data) {
  if ((port & 3) == 1) {
    // A driver that plays the DAC itself keeps the samples from the core.
    if (Part1Latch() == 0x2A && HasDacHandler() && DacEnabled()) return;
    chip_.WriteAddress(Part1Latch());
    chip_.WriteData(uint8_t(data));
  } else if ((port & 3) == 3) {
    chip_.WriteAddressHi(Part2Latch());
    chip_.WriteDataHi(uint8_t(data));
  }
}

uint8_t ssym2612_fmx::ReadEngine(int port) {
  switch (port & 3) {
    case 0: return GetStatus();
    case 1:
      if (Part1Latch() > 0x10 && Part1Latch() < 0xFF) {
        chip_.WriteAddress(Part1Latch());
        return chip_.Read(1);
      }
      return ReadEngine(2);
    case 2: return uint8_t(GetStatus() | (chip_.Read(0) & 0xFC));
    default: chip_.WriteAddressHi(Part2Latch()); return chip_.Read(3);
  }
}

void ssym2612_fmx::SetEngineMuteMask(uint32_t mask) { chip_.SetOutputMask(~mask & 0x3F); }

void ssym2612_fmx::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  ssFmxRender(resampler_, *this, frames, [out](unsigned i, const int64_t (&s)[2]) {
    out[2 * i] = int32_t(s[0] * kUnityGain / 4096);
    out[2 * i + 1] = int32_t(s[1] * kUnityGain / 4096);
  });
}

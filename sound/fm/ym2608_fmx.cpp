// fmx YM2608 adaptor: register writes to fmx::ym2608 (each FM data write
// renders its busy time into the ring; SSG and ADPCM-B register writes do
// not), the rhythm ROM and ADPCM-B memory regions, and rendering resampled
// from the chip's rate with the FM and SSG part gains.
#include "sound/fm/ym2608_fmx.h"

#include <algorithm>

ssym2608_fmx::ssym2608_fmx(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
                           const ssChipSettings& settings)
    : ssFmxOpnAdaptor(timer_a_id, timer_b_id, real_chip, adpcm, slot_view, settings),
      rhythm_rom_(new uint8_t[kRhythmRom]),
      memory_(new uint8_t[kAdpcmMemory]) {
  std::fill(rhythm_rom_.get(), rhythm_rom_.get() + kRhythmRom, uint8_t(0x80));
  std::fill(memory_.get(), memory_.get() + kAdpcmMemory, uint8_t(0x80));
  // Display only: the core plays the SSG.
  MakeSsg(ssAY8910::kSSGMirror, SS_ENGINE_FMSYN);
}

bool ssym2608_fmx::Init(uint32_t clock, int output_rate, uint8_t* image, size_t length, bool preload, bool) {
  ssYM2608::Init(clock, output_rate);
  const ssChipSettings& s = Settings();
  StartChip(clock, output_rate);
  if (!preload) {
    SetWritableRegion(fmx::ACCESS_ADPCM_B, memory_.get(), kAdpcmMemory);
  } else if (HasAdpcmUnit()) {
    if (image) std::copy(image, image + std::min(length, kAdpcmMemory), memory_.get());
    SetWritableRegion(fmx::ACCESS_ADPCM_B, memory_.get(), kAdpcmMemory);
  }
  // An archive set that does not open leaves the rhythm without a ROM.
  has_rhythm_rom_ = ym2608_load_rhythm_rom(rhythm_rom_.get());
  if (has_rhythm_rom_) SetRegion(fmx::ACCESS_ADPCM_A, rhythm_rom_.get(), kRhythmRom);
  StartSsg(clock, output_rate);
  resampler_.SetInterpolation(s.ym2608_interpolation > 0);
  SetPartVolumesFromSettings();
  SetClockDividers(6, 4);
  SetMuteMask(0);
  return true;
}

void ssym2608_fmx::WriteEngine(int reg, int data) { ssFmxWriteOpnRegister(*this, *ssg_, reg, data); }

uint8_t ssym2608_fmx::ReadEngine(int port) {
  switch (port & 3) {
    case 1: chip_.WriteAddress(Part1Latch()); return chip_.Read(1);
    case 3: chip_.WriteAddressHi(Part2Latch()); return chip_.Read(3);
    default: return chip_.Read(uint32_t(port & 3));
  }
}

void ssym2608_fmx::SetEngineMuteMask(uint32_t mask) {
  ssg_->SetMuteMask((mask >> kEngineSsgShift) & 7);
  // Without a ROM the rhythm reads zeros, which the ADPCM-A decoder turns
  // into a rising ramp: its channels stay out of the mix.
  const uint32_t rhythm = has_rhythm_rom_ ? 0 : 0x3Fu << kEngineRhythmShift;
  chip_.SetOutputMask(~(mask | rhythm));
  chip_.SetSsgOutputMask((~mask >> kEngineSsgShift) & 7);
}

// The unit's playing flag stays up until the program resets the flags; the
// note ends when the unit stops decoding.
bool ssym2608_fmx::AdpcmBusy() {
  return (chip_.AdpcmB().Status() & fmx::adpcm_b_unit::STATUS_DECODING) != 0;
}

void ssym2608_fmx::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs[0]) return;
  ssFmxRenderFmAndSsg(resampler_, *this, static_cast<int32_t*>(outputs[0]), frames, fm_gain_, ssg_gain_);
  EndAdpcmNote();
}

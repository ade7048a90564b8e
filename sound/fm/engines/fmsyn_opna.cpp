// The six-channel FM part of the fmsyn OPNA and OPNB: register map, LFO,
// pan, status flags and the FM mix; the chip-level Init, Reset, register
// maps and whole mixes of OPNA and OPNB.
#include "sound/fm/engines/fmsyn_opna.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace FM {

namespace {

// Hardware LFO, 256 steps per cycle: the pitch index runs 128 -> 254, down
// to 1 and up to 126 (a triangle around 128); the amplitude falls from 255
// to 0 and rises again, in steps of 4.
int32_t lfo_pitch[256];
int32_t lfo_amplitude[256];
// Linear gain by attenuation index, 16 fraction bits, for indices -32 to 127 stored 32 places up.
int32_t attenuation[160];

// The tables are shared by all engines; call_once lets engines be constructed on several threads
// without filling them twice.
void BuildOpnaTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int c = 0; c < 256; ++c) {
      lfo_pitch[c] = c < 64 ? 2 * c + 128 : c < 192 ? 383 - 2 * c : 2 * c - 384;
      // Clearing the two low bits makes the steps of 4: c = 0 gives 252, c = 10 gives 232 and c =
      // 128 gives 0.
      lfo_amplitude[c] = (c < 128 ? 255 - 2 * c : 2 * c - 256) & ~3;
    }
    // Eight indices halve the gain: index 0 gives 65535, 8 gives 32767 and -32 gives 1048575.
    // Index 127 comes out as 0, which is silence.
    for (int i = -32; i < 128; ++i)
      attenuation[i + 32] = int32_t(std::pow(2.0, -16.0 * i / 128.0) * 65536.0) - 1;
  });
}

}  // namespace

// Builds the tables itself, so it works before an engine exists. Indices outside -32 to 127 take
// the nearest end, so a very large attenuation reads as 0.
int32_t AttenuationTable(int index) {
  BuildOpnaTables();
  return attenuation[std::clamp(index, -32, 127) + 32];
}

// ---- OPNABase ---------------------------------------------------------------

OPNABase::OPNABase() {
  BuildOpnaTables();
  for (Voice4& v : ch_) {
    v.SetChip(&chip_);
    v.SetType(kTypeN);
  }
  csm_ch_ = &ch_[2];
}

bool OPNABase::SetRate(uint32_t clock, uint32_t rate) {
  // The base class divides by 72 at the default prescaler; halving the clock first makes the FM
  // rate clock / 144, about 55.5 kHz at 8 MHz.
  clock_ = clock / 2;
  rate_ = rate ? rate : 44100;
  // Chip samples per output frame with 13 fraction bits: 8 MHz at 44100 gives 10319, or about
  // 1.26.
  adpcmb_.base_step = uint32_t(double(clock / 2) / 72.0 * 8192.0 / rate_);
  // The current delta-N is set again after base_step has changed.
  SetDeltaN(adpcmb_.delta_n);
  ForcePrescaler();
  // Must follow ForcePrescaler, which recalculates lfo_steps_; lfo_step_ is a copy of one entry,
  // or 0 with the LFO off.
  lfo_step_ = (reg22_ & 8) ? lfo_steps_[reg22_ & 7] : 0;
  return true;
}

void OPNABase::Reset() {
  status_ = 0;
  status_ex_ = 0;
  SetPrescaler(0);
  ResetTimers();
  for (uint32_t r = 0x20; r < 0x28; ++r) WriteRegister(r, 0);
  for (uint32_t r = 0x30; r < 0xC0; ++r) WriteRegister(r, 0);
  for (uint32_t r = 0x130; r < 0x1C0; ++r) WriteRegister(r, 0);
  for (uint32_t r = 0x100; r < 0x110; ++r) WriteRegister(r, 0);
  for (uint32_t r = 0x10; r < 0x20; ++r) WriteRegister(r, 0);
  for (int c = 0; c < kChannels; ++c) {
    // Has to come after the register loops, whose zero writes to 0xB4-0xB6 and 0x1B4-0x1B6 would
    // leave the channels on neither side.
    pan_[c] = 3;
    ch_[c].Reset();
  }
  // Flags in bits 2-4 start masked: RaiseStatus drops them until the mask changes.
  status_mask_ = ~0x1Cu;
  next_status_ = 0;
  lfo_count_ = 0;
  ResetADPCMB();
  // Cleared a second time, so that no flag set during the writes above or by ResetADPCMB outlives
  // the reset; then the interrupt line is lowered.
  status_ex_ = 0;
  status_ = 0;
  Interrupt(false);
}

void OPNABase::WriteRegister(uint32_t reg, uint32_t data) {
  reg &= 0x1FF;
  data &= 0xFF;
  const uint32_t c = reg & 3;
  switch (reg) {
    case 0x22:
      // The XOR catches the enable bit changing either way, so the wave restarts from its
      // beginning, while a new frequency alone keeps the phase.
      if ((data ^ reg22_) & 8) lfo_count_ = 0;
      lfo_step_ = (data & 8) ? lfo_steps_[data & 7] : 0;
      reg22_ = uint8_t(data);
      return;
    case 0x24: case 0x25: WriteTimerA(reg, data); return;
    case 0x26: WriteTimerB(data); return;
    case 0x27: WriteModeRegister(data); return;
    case 0x28:
      // Bits 0-1 pick the channel, bit 2 the second group and bits 4-7 the operators: 0xF5 keys
      // all four operators of ch_[4], channel 5. A low value of 3 names no channel.
      if ((data & 3) != 3) ch_[(data & 3) + ((data & 4) ? 3 : 0)].SetKeyMask(data >> 4);
      return;
    case 0x29: reg29_ = uint8_t(data); return;
    case 0x2D: case 0x2E: case 0x2F: SetPrescaler(reg - 0x2D); return;
    case 0xA0: case 0xA1: case 0xA2:
      // The fnum2_ latches are separate: [0] for channels 1-3, [1] for the extra channel 3 pitches
      // and [2] for channels 4-6. The low byte commits the pitch, so the high byte goes first.
      fnum_[c] = (uint32_t(fnum2_[0]) * 256 + data) & 0x3FFF;
      ch_[c].SetFrequency(fnum_[c]);
      return;
    case 0x1A0: case 0x1A1: case 0x1A2:
      fnum_[c + 3] = (uint32_t(fnum2_[2]) * 256 + data) & 0x3FFF;
      ch_[c + 3].SetFrequency(fnum_[c + 3]);
      return;
    case 0xA4: case 0xA5: case 0xA6: fnum2_[0] = uint8_t(data); return;
    case 0x1A4: case 0x1A5: case 0x1A6: fnum2_[2] = uint8_t(data); return;
    case 0xA8: case 0xA9: case 0xAA:
      // Only stored; PrepareFM hands these to the operators at the next mix.
      fnum3_[reg - 0xA8] = (uint32_t(fnum2_[1]) * 256 + data) & 0x3FFF;
      return;
    case 0xAC: case 0xAD: case 0xAE: fnum2_[1] = uint8_t(data); return;
    default:
      break;
  }
  // Each group has three channels, so addresses ending in binary 11 belong to none.
  if (c == 3) return;
  const uint32_t low = reg & 0xFF;
  const int ch = int(c) + ((reg & 0x100) ? 3 : 0);
  if (low >= 0xB0 && low <= 0xB2) {
    ch_[ch].SetFeedback(kFBTable[(data >> 3) & 7]);
    ch_[ch].SetAlgorithm(data & 7);
  } else if (low >= 0xB4 && low <= 0xB6) {
    // L, R in bits 7-6; AMS in bits 4-5 and PMS in bits 0-2.
    pan_[ch] = uint8_t(data >> 6);
    for (Slot& s : ch_[ch].op) {
      s.SetMS(data);
      s.MarkChanged();
    }
  } else if (low >= 0x30 && low < 0xA0) {
    SetOperatorRegister(ch_[ch], low, data);
  }
}

void OPNABase::SetChannelMask(uint64_t mask) {
  for (int c = 0; c < kChannels; ++c) ch_[c].Mute(((mask >> c) & 1) != 0);
  // A set bit mutes here as well; the six sample bits are kept packed in sample_mute_.
  adpcmb_.muted = ((mask >> kMaskAdpcmB) & 1) != 0;
  sample_mute_ = uint8_t((mask >> kMaskSamples) & 0x3F);
}

void OPNABase::RaiseStatus(uint32_t bits) {
  // If one of the bits is already set, nothing changes and Interrupt is not called again.
  if (status_ex_ & bits) return;
  status_ex_ |= bits & status_mask_;
  status_ = uint8_t(status_ex_);
  // The line follows flags that are both unmasked and enabled in reg29_, so a flag can be readable
  // without interrupting. ClearStatus evaluates the same condition, and the line falls once no
  // such flag is left.
  Interrupt((status_ex_ & status_mask_ & reg29_) != 0);
}

void OPNABase::ClearStatus(uint32_t bits) {
  status_ex_ &= ~bits;
  status_ = uint8_t(status_ex_);
  Interrupt((status_ex_ & status_mask_ & reg29_) != 0);
}

uint8_t OPNABase::ReadStatusEx() {
  const uint8_t r = uint8_t(((status_ex_ | 8) & status_mask_) | (adpcmb_.playing ? 0x20 : 0));
  // The pending flags are merged after r is taken, so they show from the next read on.
  status_ex_ |= next_status_;
  status_ = uint8_t(status_ex_);
  next_status_ = 0;
  return r;
}

// Channel 3 takes per-operator F-numbers in its special mode; channels 4-6
// play only in six-channel mode (0x29 bit 7). Two bits per channel from
// channel 1 up: bit 2c sounding, bit 2c + 1 LFO.
int OPNABase::PrepareFM() {
  // Pitches go in before ApplyParameters so that this mix already uses them.
  SetCh3Frequencies(ch_[2], fnum3_, fnum_[2]);
  const int channels = (reg29_ & 0x80) ? 6 : 3;
  int active = 0;
  // With channels 1 and 3 sounding and channel 3 using the LFO, active is 1 | 3 << 4 = 0x31.
  for (int c = 0; c < channels; ++c) active |= ch_[c].ApplyParameters() << (2 * c);
  // With the LFO off, the odd bits are dropped, which sends MixFM down the faster block path.
  if (!(reg22_ & 8)) active &= 0x555;
  return active;
}

// Without the LFO the channels share nothing while a slice renders: each
// renders a block at a time into its pan group's sums.
void OPNABase::MixFMBlocks(int32_t* buffer, int frames, int active) {
  constexpr int kBlock = 256;
  // Stands in for groups nobody plays to, whose sums arrays are left unfilled and must not be
  // read.
  static constexpr int kSilence[kBlock] = {};
  // The pan groups some sounding channel goes to; the others read as silence.
  uint32_t groups = 0;
  for (int ch = 0; ch < kChannels; ++ch)
    if (active & (1 << (2 * ch))) groups |= 1u << (pan_[ch] & 3);
  // Group 0 is rendered but not passed to AddPanGroups: a channel panned to neither side still
  // runs, unheard.
  int sums[4][kBlock];  // none, right, left, both
  const int* right_only = (groups & 2) ? sums[1] : kSilence;
  const int* left_only = (groups & 4) ? sums[2] : kSilence;
  const int* both = (groups & 8) ? sums[3] : kSilence;
  const int64_t volume = volume_;
  for (int done = 0; done < frames;) {
    const int n = std::min(kBlock, frames - done);
    for (uint32_t g = 0; g < 4; ++g)
      if ((groups >> g) & 1) std::fill(sums[g], sums[g] + n, 0);
    for (int ch = 0; ch < kChannels; ++ch)
      if (active & (1 << (2 * ch))) ch_[ch].Render(sums[pan_[ch] & 3], n);
    AddPanGroups(buffer + 2 * done, left_only, right_only, both, n, 32768, volume);
    done += n;
  }
}

void OPNABase::MixFM(int32_t* buffer, int frames) {
  if (volume_ <= 0 || frames <= 0) return;
  const int active = PrepareFM();
  if (!(active & 0x555)) return;
  const bool lfo = (active & 0xAAA) != 0;
  if (!lfo) {
    MixFMBlocks(buffer, frames, active);
    return;
  }
  // The LFO levels sit in chip_, shared by all voices, and change from frame to frame, so the
  // channels have to advance together one frame at a time.
  for (int i = 0; i < frames; ++i) {
    int sums[4] = {0, 0, 0, 0};  // none, right, left, both
    if (lfo) {
      // Bits 15-22 index the tables, so a cycle takes 2^23 counts. A step of 763 at 44100 Hz gives
      // about 4 cycles a second.
      const uint32_t c = (lfo_count_ >> 15) & 255;
      chip_.SetAML(uint32_t(lfo_amplitude[c]));
      chip_.SetPML(uint32_t(lfo_pitch[c]));
      lfo_count_ += lfo_step_;
      for (int ch = 0; ch < kChannels; ++ch)
        if (active & (1 << (2 * ch))) sums[pan_[ch] & 3] += ch_[ch].CalcLfo();
    } else {
      for (int ch = 0; ch < kChannels; ++ch)
        if (active & (1 << (2 * ch))) sums[pan_[ch] & 3] += ch_[ch].Calc();
    }
    // Clipping comes before the volume, so a lower volume does not undo it.
    const int left = std::clamp(sums[2] + sums[3], -32768, 32767);
    const int right = std::clamp(sums[1] + sums[3], -32768, 32767);
    buffer[2 * i] += int32_t((int64_t(left) * volume_) >> 14);
    buffer[2 * i + 1] += int32_t((int64_t(right) * volume_) >> 14);
  }
}

// ---- OPNA -------------------------------------------------------------------

OPNA::OPNA() {
  adpcmb_.end_flag = 4;
  adpcmb_.limit = 0x3FFFF;
  adpcmb_.mask = 0x3FFFFF;
  adpcmb_.mode = 4;
}

bool OPNA::Init(uint32_t clock, uint32_t rate, bool, const char* directory) {
  rate_ = kEngineRateBeforeInit;
  LoadRhythmSamples(directory);
  if (!memory_) {
    // Allocated once and kept by later calls, contents included. The memory starts zeroed, and a
    // failed allocation makes Init return false instead of throwing.
    memory_.reset(new (std::nothrow) uint8_t[kMemorySize]());
    if (!memory_) return false;
  }
  adpcmb_.memory = memory_.get();
  adpcmb_.size = kMemorySize;
  SetRate(clock, rate);
  // Sample step with 10 fraction bits: a 22050 Hz sample at 44100 output steps by 512. It needs
  // the rate_ that SetRate has just stored.
  for (Rhythm& r : rhythm_) r.step = uint32_t(uint64_t(r.rate) * 1024 / rate_);
  ForcePrescaler();
  Reset();
  volume_ = 16384;
  SetChannelMask(0);
  Reset();
  adpcmb_.volume = 65536;
  // With volume 65536 this is level * 16, so the top level of 255 gives 4080.
  adpcmb_.output_volume = int((int64_t(adpcmb_.volume) * adpcmb_.level) >> 12);
  rhythm_total_volume_ = 0;
  for (Rhythm& r : rhythm_) r.volume = 0;
  return true;
}

// Needs a successful Init first. A longer image is cut to the memory size, a shorter one leaves
// the rest as it was, and a null image changes nothing yet returns true.
bool OPNA::LoadMemory(const uint8_t* image, size_t length) {
  if (!memory_) return false;
  if (image) std::copy(image, image + std::min(length, kMemorySize), memory_.get());
  return true;
}

void OPNA::Reset() {
  OPNABase::Reset();
  rhythm_keys_ = 0;
  rhythm_total_level_ = 0;
  for (Rhythm& r : rhythm_) {
    r.pan = 0;
    r.level = 0;
    // A position equal to the size marks the instrument as finished; a key-on sets it back to 0.
    r.position = r.size;
  }
}

void OPNA::WriteRegister(uint32_t reg, uint32_t data) {
  reg &= 0x1FF;
  data &= 0xFF;
  if (reg == 0x10) {
    // Rhythm key: bit 7 dumps (keys off) the instruments given, else the
    // given instruments start from their first sample.
    if (data & 0x80) {
      // 0x81 clears key 0 and leaves the others running.
      rhythm_keys_ &= uint8_t(~data);
    } else {
      rhythm_keys_ |= uint8_t(data & 0x3F);
      for (int i = 0; i < kInstruments; ++i)
        if (data & (1u << i)) rhythm_[i].position = 0;
    }
  } else if (reg == 0x11) {
    // The register holds loudness and the field attenuation, so the bits are inverted: 0x3F
    // becomes 0, the loudest. The 5-bit instrument levels work the same way.
    rhythm_total_level_ = int(~data & 0x3F);
  } else if (reg >= 0x18 && reg <= 0x1D) {
    Rhythm& r = rhythm_[reg - 0x18];
    r.pan = uint8_t(data >> 6);
    r.level = int(~data & 0x1F);
  } else if (reg == 0x29) {
    reg29_ = uint8_t(data);
  } else if ((reg >= 0x100 && reg <= 0x105) || (reg >= 0x108 && reg <= 0x10D) || reg == 0x110) {
    WriteADPCMB(reg - 0x100, data);
  } else {
    OPNABase::WriteRegister(reg, data);
  }
}

uint8_t OPNA::ReadRegister(uint32_t reg) {
  if (reg == 0x108) {
    // Reads come through a two-byte pipeline. From an empty one, the first two reads return 0
    // while memory bytes A and B are fetched, and the third returns A. Memory is fetched only with
    // control bit 5 set and bit 6 clear.
    const uint8_t r = uint8_t(adpcmb_.pipeline);
    adpcmb_.pipeline >>= 8;
    if ((adpcmb_.control1 & 0x60) == 0x20) adpcmb_.pipeline |= uint32_t(ReadMemory()) << 8;
    return r;
  }
  if (reg == 0xFF) return 1;  // chip identification
  return 0;
}

void OPNA::Mix(int32_t* buffer, int frames) {
  // Each part adds to the buffer, so the caller supplies the starting contents.
  MixFM(buffer, frames);
  MixADPCMB(buffer, frames);
  MixRhythm(buffer, frames);
}

// ---- OPNB -------------------------------------------------------------------

// The YM2610 has no three-channel mode and ignores 0x29: channels 4-6
// always take part in the mix.
OPNB::OPNB() {
  // This flag lies above the byte copied to status_ and is read through ReadStatusEx, where it
  // appears as bit 7.
  adpcmb_.end_flag = 0x8000;
  adpcmb_.mode = -1;
  reg29_ = 0x80;
}

bool OPNB::Init(uint32_t clock, uint32_t rate, bool, const uint8_t* adpcma, size_t adpcma_size,
                const uint8_t* adpcmb, size_t adpcmb_size) {
  SetRate(clock, rate);
  adpcma_step_ = uint32_t(double(clock) / 54.0 * 8192.0 / rate_);
  ForcePrescaler();
  Reset();
  volume_ = 16384;
  SetChannelMask(0);
  // Both ROM pointers are kept, not copied, so the caller's data must outlive their use here.
  adpcma_rom_ = adpcma;
  adpcma_size_ = adpcma ? adpcma_size : 0;
  adpcmb_.memory = const_cast<uint8_t*>(adpcmb);  // read only: OPNB has no memory writes
  adpcmb_.size = adpcmb ? adpcmb_size : 0;
  // The byte mask is the ROM size rounded up to a power of two; a ROM that
  // is not a power of two in size leaves addresses past its end, which
  // read as 0.
  uint32_t mask = 0;
  // Finds the smallest power of two that holds the ROM: 0x180000 bytes stop at b = 21, giving mask
  // 0x1FFFFF.
  for (int b = 0; b <= 24; ++b)
    if ((uint64_t(1) << b) >= adpcmb_.size) {
      mask = uint32_t((uint64_t(1) << b) - 1);
      break;
    }
  adpcmb_.mask = mask;
  adpcmb_.limit = mask;
  Reset();
  volume_ = 16384;
  adpcmb_.volume = 65536;
  adpcma_total_volume_ = -12;
  for (AdpcmA& a : adpcma_) a.volume = 0;
  SetChannelMask(0);
  return true;
}

void OPNB::Reset() {
  OPNABase::Reset();
  adpcma_keys_ = 0;
  adpcma_total_level_ = 0;
  for (AdpcmA& a : adpcma_) {
    // The volume is a mixer setting, not chip state, so it is carried over the clearing of the
    // channel.
    const int volume = a.volume;
    a = AdpcmA{};
    a.volume = volume;
  }
  std::fill(std::begin(adpcma_regs_), std::end(adpcma_regs_), uint8_t(0));
}

void OPNB::WriteRegister(uint32_t reg, uint32_t data) {
  reg &= 0x1FF;
  data &= 0xFF;
  AdpcmB& b = adpcmb_;
  switch (reg) {
    case 0x10:
      // Start is tested before stop, so 0x81 starts and then stops at once; a start while playing
      // does not restart.
      if ((data & 0x80) && !b.playing) StartADPCMB();
      if (data & 1) b.playing = false;
      b.control1 = uint8_t(data & 0x91);
      return;
    case 0x11: b.control2 = uint8_t(data & 0xC0); return;
    case 0x12: case 0x13:
      b.regs[reg - 0x12] = uint8_t(data);
      // Writing either half recalculates the address and also moves the current position. Page
      // 0x0012 gives 0x2400.
      b.start = b.current = (uint32_t(b.regs[1]) * 256 + b.regs[0]) << 9;
      return;
    case 0x14: case 0x15:
      b.regs[reg - 0x12] = uint8_t(data);
      // The stop page is inclusive, hence the + 1: page 0x0012 gives 0x2600, the first position
      // after it.
      b.stop = (uint32_t(b.regs[3]) * 256 + b.regs[2] + 1) << 9;
      return;
    case 0x19: case 0x1A:
      b.regs[reg - 0x15] = uint8_t(data);
      SetDeltaN(uint32_t(b.regs[5]) * 256 + b.regs[4]);
      return;
    case 0x1B:
      b.level = int(data);
      b.output_volume = int((int64_t(b.volume) * b.level) >> 12);
      return;
    case 0x1C: {
      // A set bit both clears its flag and keeps it masked until a write with that bit 0. Writing
      // 0x80 does this to 0x8000, the ADPCM-B end flag; bit 6 is ignored.
      const uint32_t m = ~((data & 0xBF) << 8);
      status_ex_ &= m;
      status_mask_ = m;
      status_ = uint8_t(status_ex_);
      Interrupt((status_ex_ & status_mask_ & reg29_) != 0);
      return;
    }
    case 0x29: case 0x2D: case 0x2E: case 0x2F: return;
    case 0x100: KeyADPCMA(data); return;
    case 0x101: adpcma_total_level_ = int(~data & 0x3F); return;
    default:
      break;
  }
  if (reg >= 0x108 && reg <= 0x10D) {
    AdpcmA& a = adpcma_[reg - 0x108];
    a.pan = uint8_t(data >> 6);
    a.level = int(~data & 0x1F);
  } else if (reg >= 0x110 && reg < 0x130) {
    adpcma_regs_[reg - 0x110] = uint8_t(data);
    // The low three bits pick the channel; 6 and 7 name none. Low and high address bytes lie 8
    // registers apart, so channel 0 starts from 0x110 and 0x118 and stops from 0x120 and 0x128.
    const uint32_t c = reg & 7;
    if (c < kAdpcmAChannels) {
      const uint8_t* r = adpcma_regs_;
      if (reg < 0x120)
        adpcma_[c].start = adpcma_[c].address = (uint32_t(r[0x08 + c]) * 256 + r[c]) << 9;
      else
        adpcma_[c].stop = (uint32_t(r[0x18 + c]) * 256 + r[0x10 + c] + 1) << 9;
    }
  } else {
    OPNABase::WriteRegister(reg, data);
  }
}

// Returns flags 8-15 as a byte without changing them, unlike the base class read.
uint8_t OPNB::ReadStatusEx() const { return uint8_t((status_mask_ >> 8) & (status_ex_ >> 8)); }

void OPNB::Mix(int32_t* buffer, int frames) {
  MixFM(buffer, frames);
  MixADPCMB(buffer, frames);
  MixADPCMA(buffer, frames);
}

}  // namespace FM

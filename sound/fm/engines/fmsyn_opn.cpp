/*
 * Turns register writes into settings of three FM voices and mixes them into a stereo buffer. Init
 * stores clock and rate, from which the prescaler code derives the pitch ratio, timer clock and
 * LFO steps. Writes store F-numbers and operator parameters; at each Mix, PrepareChannels applies
 * them and returns a mask of the sounding channels, MixBlocks sums and clips those, and a lambda
 * scales each sample by the volume. The stereo variant differs in that last step alone.
 */
#include "sound/fm/engines/fmsyn_opn.h"

#include <algorithm>

namespace FM {

namespace {

// Register bits 2-3 address operators 1, 3, 2, 4.
constexpr int kSlotOf[4] = {0, 2, 1, 3};

}  // namespace

// ---- OPNBase ----------------------------------------------------------------

OPNBase::OPNBase() = default;

bool OPNBase::Init(uint32_t clock, uint32_t rate) {
  clock_ = clock;
  rate_ = rate ? rate : 44100;
  return true;
}

void OPNBase::SetPrescaler(uint32_t p) {
  // An unchanged p returns early, so a new clock_ or rate_ has no effect through this call;
  // ForcePrescaler exists for that case.
  if (p == prescaler_ || p > 2) return;
  prescaler_ = uint8_t(p);
  const uint32_t fm = clock_ / kFmDivider[p];
  SetTimerClock(fm / 12);
  // FM sample rate (fm / 12) over the output rate, 7 fraction bits, rounded.
  const uint32_t ratio = uint32_t((uint64_t(rate_ / 2) + uint64_t(fm / 12) * 128) / rate_);
  // For a clock of 3993600, p = 0 and rate 44100: fm is 665600, fm / 12 is 55466 and ratio is 161,
  // or about 1.26 chip samples per output frame. The second argument is the same ratio without the
  // integer rounding.
  chip_.SetRatio(ratio, double(clock_) / (kFmDivider[p] * 12.0 * rate_));
  for (int i = 0; i < 8; ++i) lfo_steps_[i] = uint32_t(uint64_t(ratio) * 512 / kLfoDivisor[i]);
}

void OPNBase::ForcePrescaler() {
  const uint8_t p = prescaler_ > 2 ? 0 : prescaler_;
  // The value 255 matches no real prescaler, which defeats the early return in SetPrescaler.
  prescaler_ = kForcePrescaler;
  SetPrescaler(p);
}

void OPNBase::Reset() {
  status_ = 0;
  SetPrescaler(0);
  ResetTimers();
}

void OPNBase::OnTimerAOverflow() {
  if (CsmMode() && csm_ch_) csm_ch_->KeyOnCsm(0x0F);
}

void OPNBase::SetCh3Frequencies(Voice4& ch3, const uint32_t fnum3[3], uint32_t fnum) const {
  if (!Ch3SpecialMode()) {
    ch3.SetFrequency(fnum);
    return;
  }
  // fnum3 is in register order (0xA8, 0xA9, 0xAA) while op is in operator order, hence the crossed
  // indices.
  ch3.op[0].SetFrequency(fnum3[1]);
  ch3.op[1].SetFrequency(fnum3[2]);
  ch3.op[2].SetFrequency(fnum3[0]);
  ch3.op[3].SetFrequency(fnum);
}

void OPNBase::WriteModeRegister(uint32_t data) {
  // The falling edge of bit 7 has to be tested before the write below replaces the old control
  // value.
  if ((TimerControl() & 0x80) && !(data & 0x80) && csm_ch_) csm_ch_->KeyOffCsm(0x0F);
  WriteTimerControl(data);
}

void OPNBase::SetOperatorRegister(Voice4& voice, uint32_t reg, uint32_t data) {
  // Register 0x34 gives index 1, which kSlotOf turns into op[2], operator 3.
  Slot& s = voice.op[kSlotOf[(reg >> 2) & 3]];
  switch ((reg >> 4) & 15) {
    case 3:  // DT, MULTI
      s.SetDetune((data >> 4) & 7);
      s.SetMultiple(data & 15);
      break;
    case 4:  // TL: in CSM mode channel 3 only latches it for the next key-on
      s.SetTL(data & 0x7F, CsmMode() && &voice == csm_ch_);
      break;
    case 5:  // KS, AR
      s.SetKS((data >> 6) & 3);
      s.SetAR((data & 31) * 2);
      break;
    case 6:  // AM, DR
      s.SetDR((data & 31) * 2);
      s.SetAMON((data & 0x80) != 0);
      break;
    case 7:  // SR
      s.SetSR((data & 31) * 2);
      break;
    case 8:  // SL, RR
      s.SetSL(kSLTable[(data >> 4) & 15]);
      // Four-bit release rates are spread over the 6-bit scale of the other rates: 0 becomes 2 and
      // 15 becomes 62, so release never has rate 0.
      s.SetRR((data & 15) * 4 + 2);
      break;
    case 9:  // SSG-EG: only with its enable bit 3
      s.SetSSGEC((data & 8) ? data & 15 : 0);
      break;
    default:
      break;
  }
}

// ---- OPN --------------------------------------------------------------------

OPN::OPN() {
  for (Voice4& v : ch_) {
    v.SetChip(&chip_);
    v.SetType(kTypeN);
  }
  csm_ch_ = &ch_[2];
}

bool OPN::Init(uint32_t clock, uint32_t rate, bool) {
  OPNBase::Init(clock, rate);
  // Needed when Init runs again with a new clock: the SetPrescaler(0) inside Reset would return
  // early if the prescaler is already 0.
  ForcePrescaler();
  Reset();
  volume_ = 16384;
  for (Voice4& v : ch_) v.Unmute();
  return true;
}

void OPN::Reset() {
  // The two ranges leave out 0x28-0x2F, where a write to 0x2D-0x2F selects a prescaler whatever
  // its data.
  for (uint32_t r = 0x20; r < 0x28; ++r) WriteRegister(r, 0);
  for (uint32_t r = 0x30; r < 0xC0; ++r) WriteRegister(r, 0);
  OPNBase::Reset();
  for (Voice4& v : ch_) v.Reset();
}

void OPN::SetChannelMask(uint64_t mask) {
  for (int c = 0; c < kChannels; ++c) ch_[c].Mute(((mask >> c) & 1) != 0);
}

void OPN::RaiseStatus(uint32_t bits) {
  if (!(status_ & bits)) {
    status_ |= uint8_t(bits);
    Interrupt(true);
  }
}

void OPN::ClearStatus(uint32_t bits) {
  // Unlike RaiseStatus, this signals the line low whenever no flag is left, even if none was set
  // before.
  status_ &= uint8_t(~bits);
  if (!status_) Interrupt(false);
}

void OPN::WriteRegister(uint32_t reg, uint32_t data) {
  if (reg < 0x10 || reg > 0xFF) return;
  data &= 0xFF;
  const uint32_t c = reg & 3;
  switch (reg) {
    case 0x24: case 0x25: WriteTimerA(reg, data); return;
    case 0x26: WriteTimerB(data); return;
    case 0x27: WriteModeRegister(data); return;
    case 0x28:
      if ((data & 3) != 3) ch_[data & 3].SetKeyMask(data >> 4);
      return;
    case 0x2D: case 0x2E: case 0x2F: SetPrescaler(reg - 0x2D); return;
    case 0xA0: case 0xA1: case 0xA2:
      // The high byte must be written first, since the low byte commits the pair: 0x22 to 0xA4,
      // then 0x69 to 0xA0, gives 0x2269. One latch serves all three channels.
      fnum_[c] = (uint32_t(fnum2_) * 256 + data) & 0x3FFF;
      ch_[c].SetFrequency(fnum_[c]);
      return;
    case 0xA4: case 0xA5: case 0xA6: fnum2_ = uint8_t(data); return;
    case 0xA8: case 0xA9: case 0xAA:
      // Stored here and applied by PrepareChannels at the next Mix.
      fnum3_[reg - 0xA8] = (uint32_t(fnum3h_) * 256 + data) & 0x3FFF;
      return;
    case 0xAC: case 0xAD: case 0xAE: fnum3h_ = uint8_t(data); return;
    case 0xB0: case 0xB1: case 0xB2:
      ch_[c].SetFeedback(kFBTable[(data >> 3) & 7]);
      ch_[c].SetAlgorithm(data & 7);
      return;
    default:
      break;
  }
  // The YM2203 has no amplitude modulation: bit 7 of 0x60-0x6F is dropped.
  if (c < 3 && reg >= 0x30 && reg < 0xA0)
    SetOperatorRegister(ch_[c], reg, (reg & 0xF0) == 0x60 ? data & 0x1F : data);
}

int OPN::PrepareChannels() {
  ch_[0].SetFrequency(fnum_[0]);
  ch_[1].SetFrequency(fnum_[1]);
  SetCh3Frequencies(ch_[2], fnum3_, fnum_[2]);
  int active = 0;
  for (int c = 0; c < kChannels; ++c)
    if (ch_[c].ApplyParameters() & 1) active |= 1 << c;
  return active;
}

// The channels share nothing while a slice renders, so each renders a block
// at a time into the block's sums, which are clipped as NextSample clips.
template <typename Out>
void OPN::MixBlocks(int frames, int active, Out out) {
  constexpr int kBlock = 256;
  int sums[kBlock];
  for (int done = 0; done < frames;) {
    // The sums array holds 256 frames, so 600 frames are rendered as 256, 256 and 88.
    const int n = std::min(kBlock, frames - done);
    // The first sounding channel sets the sums, the others add to them.
    bool first = true;
    for (int c = 0; c < kChannels; ++c) {
      if (!(active & (1 << c))) continue;
      if (first) std::fill(sums, sums + n, 0);
      first = false;
      ch_[c].Render(sums, n);
    }
    for (int i = 0; i < n; ++i) out(done + i, std::clamp(sums[i], -32768, 32767));
    done += n;
  }
}

void OPN::Mix(int32_t* buffer, int frames) {
  if (frames <= 0) return;
  const int active = PrepareChannels();
  if (!active) return;
  const int64_t volume = volume_;
  MixBlocks(frames, active, [&](int i, int sample) {
    // A volume of 16384 is unity, 8192 halves the sample; the product is 64-bit, so it cannot
    // overflow before the shift.
    const int32_t v = int32_t((sample * volume) >> 14);
    buffer[2 * i] += v;
    buffer[2 * i + 1] += v;
  });
}

// ---- OPNStereo --------------------------------------------------------------

OPNStereo::OPNStereo() {
  // There are 257 entries because the right index, 256 - pan_, reaches 256 at pan 0.
  for (int i = 0; i <= 256; ++i) gain_[i] = i;
}

// Mix is not virtual here: a call through an OPN reference gets the mono mix.
void OPNStereo::Mix(int32_t* buffer, int frames) {
  if (frames <= 0) return;
  const int active = PrepareChannels();
  if (!active) return;
  // At pan 128 both gains are 128 and the shift by 7 gives unity; at pan 0 left is silent and
  // right doubled.
  const int32_t gl = gain_[pan_], gr = gain_[256 - pan_];
  const int64_t volume = volume_;
  MixBlocks(frames, active, [&](int i, int sample) {
    const int32_t f = int32_t((sample * volume) >> 14);
    buffer[2 * i] += (f * gl) >> 7;
    buffer[2 * i + 1] += (f * gr) >> 7;
  });
}

}  // namespace FM

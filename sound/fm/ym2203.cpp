// The YM2203 front end: register mirror, timers, prescaler, channel view,
// note table and the mirroring of writes to a real chip.
#include "sound/fm/ym2203.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/fm/opn_mute_resend.h"

namespace {

using namespace opn_reg;

constexpr int kCh3FNumber = 0xA8;

using opn_real::Ch3Special;

// Record of channel 3's slot k (1-4) in the slot view.
constexpr int slot_record(int k) { return 1 + k; }

}  // namespace

ssYM2203::ssYM2203(int timer_a_id, int timer_b_id, int real_chip, bool prescaler, bool slot_view,
                   const ssChipSettings& settings)
    : ssOPNChip(settings),
      fm_views_(slot_view ? 6 : 3), slot_view_(slot_view), prescaler_(prescaler), real_(real_chip) {
  InitTimers(timer_a_id, timer_b_id);
}

uint8_t ssYM2203::RealChipMask(int reg) {
  reg &= 0xFF;
  if ((reg >= 0x10 && reg <= 0x1F) || reg == 0x22 || (reg >= 0xB3 && reg <= 0xB6)) return 0;
  if (reg == kKey) return 0xFB;  // channel-select bit 2 (channels 4-6) cleared
  if (reg >= 0x60 && reg <= 0x6E && (reg & 3) != 3) return 0x7F;  // no AM
  return 0xFF;
}

uint8_t ssYM2203::EngineMaskWithRealChip(int reg) {
  reg &= 0xFF;
  if ((reg >= 0x07 && reg <= 0x0A) || reg == 0x0D || (reg >= kMode && reg <= 0x29)) return 0;
  return 0xFF;
}

uint32_t ssYM2203::EngineMask(uint64_t m) const {
  if (slot_view_) return uint32_t(m & 0x1C3);
  return uint32_t(((m << 3) & 0x1C0) | (m & 7));
}

int ssYM2203::SsgMuteBits() const { return int((mute_mask_.load() >> fm_views_) & 7); }

bool ssYM2203::Init(uint32_t clock, int /*output_rate*/) {
  real_.Bind({{SS_DEV_YM2203, clock},
              {SS_DEV_YM2608, 2 * clock},
              {SS_DEV_YM2610, 2 * clock},
              {SS_DEV_YM2610B, 2 * clock},
              {SS_DEV_YMF288, 2 * clock}},
             clock, SS_CLOCK_YM2203);
  // Timer step: 72 clocks with the default prescaler.
  SetTickPeriod(72.0 / clock);
  name_ = "YM2203";
  clock_ = clock;
  const uint8_t hardware = HasRealChip() ? 1 : 0;
  for (int i = 0; i < kRecords; ++i)
    chip_init_channel(channels_[i], "YM2203 FM", i + 1, "%s Ch%d", 1, hardware);
  if (slot_view_)
    for (int k = 1; k <= 4; ++k)
      chip_init_channel(channels_[slot_record(k)], "YM2203 FM Ch3", k, "%s SLOT%d", 1, hardware);
  return true;
}

void ssYM2203::SetRealChipFmGain(int gain) {
  if (!real_.IsFullOpnaModule()) real_gain_ = gain;
}

void ssYM2203::SetPartVolumesFromSettings() {
  SetPartVolume(0, Settings().ym2203_volume_fm);
  SetPartVolume(1, Settings().ym2203_volume_psg);
}

void ssYM2203::SetClockDividers(int fm_divider, int ssg_divider) {
  // An FM sample takes 12 clocks per unit of the divider.
  SetDividers(clock_, fm_divider, ssg_divider, 12.0);
}

int ssYM2203::GetChannelCount() { return ssg_->GetChannelCount() + fm_views_; }

ssChannelInfo* ssYM2203::GetChannelInfo(int i) {
  if (i < 0) return nullptr;
  return i < fm_views_ ? &channels_[i] : ssg_->GetChannelInfo(i - fm_views_);
}

int ssYM2203::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return DumpMirror(mirror_, kRegisters, dest, max_len, start);
}

// ---- bus --------------------------------------------------------------------

// 0x2D-0x2F set the FM and SSG dividers (6/4, 3/2, 2/1). Once 0x2E has
// chosen divider 3, 0x2D is ignored until 0x2F. Only the address reaches
// the stream; a direct device does not get the selection.
void ssYM2203::SelectPrescaler(int reg) {
  const int i = PrescalerChoice(reg, fm_divider_);
  if (i < 0) return;
  SetClockDividers(kPrescalerFm[i], kPrescalerSsg[i]);
  WriteEngine(reg, 0);
  SetTickPeriod(kPrescalerFm[i] * 12.0 / clock_);
  if (real_.IsRomeoBound()) real_.SendAddress(reg);
}

void ssYM2203::Write(int port, int data) {
  data &= 0xFF;
  last_data_ = uint8_t(data);
  if (!(port & 1)) {
    latch_ = uint8_t(data);
    if (data < 16) ssg_->Write(0, data);
    if (prescaler_ && data >= kPrescaler6 && data <= kPrescaler2) SelectPrescaler(data);
    return;
  }
  const int r = latch_;
  const bool real = HasRealChip();
  if (real) {
    const uint8_t mask = RealChipMask(r);
    if (mask) SendReal(r, RealChipValue(r, opn_real::SsgMuteValue(r, data, unsigned(SsgMuteBits()))) & mask);
  }
  mirror_[r] = uint8_t(data);

  uint8_t engine_data = uint8_t(data);
  if (!WriteOpnTimer(r, data)) {
    switch (r) {
      case kKey: engine_data = UpdateKeyDisplay(uint8_t(data)); break;
      case kFNumberHigh: case kFNumberHigh + 1: case kFNumberHigh + 2: break;
      default:
        // SSG registers keep their channel view through the SSG's own write
        // below; the ones the engine does not get are mirrored here.
        if (r < 16) {
          if (real && !EngineMaskWithRealChip(r)) MirrorSsgWrite(r, data);
        } else {
          UpdateDisplay(r, uint8_t(data));
        }
        break;
    }
  }

  if (!real) {
    WriteEngine(r, engine_data);
  } else if (const uint8_t m = EngineMaskWithRealChip(r)) {
    WriteEngine(r, engine_data & m);
  }
}

uint8_t ssYM2203::Read(int port) {
  if (!(port & 1)) return GetStatus();
  return latch_ < 16 ? ssg_->Read() : last_data_;
}

// The SSG part of an OPN chip, named for the channel view; its real chip is
// the stream module this chip was given.
void ssYM2203::MakeSsg(int engine) {
  ssg_ = ssAY8910::Create(ssAY8910::kSSG, engine, real_.IsRomeoBound() ? 1 : 0, Settings());
  ssg_->SetDisplayName("YM2203 SSG");
}

uint8_t ssYM2203::ReadSsgPort() {
  if (latch_ >= 16) return 0;
  ssg_->Write(0, latch_);
  return ssg_->Read();
}

// ---- real chip --------------------------------------------------------------

void ssYM2203::SendReal(int reg, int value) { real_.Send(reg, value); }

opn_real::FmView ssYM2203::RealView() const {
  opn_real::FmView v;
  v.bank = mirror_;
  v.mode = mirror_[kMode];
  v.gain = real_gain_;
  v.slot_view = slot_view_;
  const uint64_t m = mute_mask_.load();
  v.fm_muted = uint8_t(m & 7);
  v.slot_muted = uint8_t((m >> 1) & 0x1E);
  return v;
}

// Operators that change between carrier and modulator on an algorithm
// write get their total level again before the algorithm itself.
int ssYM2203::RealChipValue(int reg, int data) {
  return opn_real::FmValueResending(RealView(), reg, data, [&](int r, int v) { SendReal(r, v & RealChipMask(r)); });
}

void ssYM2203::ResendToRealChip(int reg) { SendReal(reg, RealChipValue(reg, mirror_[reg])); }

void ssYM2203::SetMuteMask(uint64_t mask) {
  const uint64_t old = GetMuteMask();
  ssSoundChip::SetMuteMask(mask);
  SetEngineMuteMask(EngineMask(mask));
  if (!HasRealChip()) return;
  const uint64_t changed = old ^ mask;
  for (int c = 0; c < 2; ++c)
    if ((changed >> c) & 1)
      for (int p = 0; p < 4; ++p) ResendToRealChip(kTotalLevel + 4 * p + c);
  opn_real::ResendChannel3Levels(changed, slot_view_, mirror_[kMode], [this](int reg) { ResendToRealChip(reg); });
  opn_real::ResendSsgMutes(unsigned(changed >> fm_views_) & 7, unsigned(SsgMuteBits()), mirror_,
                           [this](int reg, int value) { SendReal(reg, value); });
}

// ---- channel view -------------------------------------------------------------

uint8_t ssYM2203::UpdateKeyDisplay(uint8_t data) {
  const int c = data & 3;
  if (c == 3) return data;
  if (slot_view_ && c == 2) {
    for (int k = 1; k <= 4; ++k) {
      KeyDisplay(channels_[slot_record(k)], (data >> (3 + k)) & 1);
      // The engine never keys a muted slot.
      if (ChannelMuted(slot_record(k))) data = uint8_t(data & ~(1 << (3 + k)));
    }
    return data;
  }
  KeyDisplay(channels_[c], (data & 0xF0) != 0);
  return data;
}

// Level: 256 minus the mean mirrored total level of the carriers, split by
// the pan between the first pair's sides.
void ssYM2203::UpdateLevel(int c) {
  const int h = 256 - CarrierMeanLevel(mirror_, c);
  ssChannelInfo& info = channels_[c];
  info.levels[0] = uint8_t(std::min(127, pan_ * h / 256));
  info.levels[1] = uint8_t(std::min(127, (256 - pan_) * h / 256));
}

void ssYM2203::UpdateDisplay(int r, uint8_t data) {
  const int c = r & 3;
  if (c == 3) return;
  if (slot_view_ && c == 2) {
    auto note = [this](int high_reg, uint8_t low) {
      return notes_[((mirror_[high_reg] << 8) + low) & 0x3FFF];
    };
    switch (r) {
      case 0xA8: channels_[slot_record(3)].note = note(0xAC, data); break;
      case 0xA9: channels_[slot_record(1)].note = note(0xAD, data); break;
      case 0xAA: channels_[slot_record(2)].note = note(0xAE, data); break;
      case 0x42: channels_[slot_record(1)].SetLevel(127 - (data & 0x7F)); break;
      case 0x46: channels_[slot_record(3)].SetLevel(127 - (data & 0x7F)); break;
      case 0x4A: channels_[slot_record(2)].SetLevel(127 - (data & 0x7F)); break;
      case 0x4E: channels_[slot_record(4)].SetLevel(127 - (data & 0x7F)); break;
      case 0xA2: {
        const uint8_t n = note(0xA6, data);
        channels_[slot_record(4)].note = n;
        if (!Ch3Special(mirror_[kMode]))
          for (int k = 1; k <= 3; ++k) channels_[slot_record(k)].note = n;
        break;
      }
      default: break;
    }
    return;
  }
  if ((r >= kTotalLevel && r < kTotalLevel + 0x10) || (r >= kAlgorithm && r < kAlgorithm + 0x10)) {
    UpdateLevel(c);
  } else if (r >= kFNumber && r < kFNumber + 4) {
    channels_[c].note = notes_[((mirror_[r + 4] << 8) + data) & 0x3FFF];
  }
}

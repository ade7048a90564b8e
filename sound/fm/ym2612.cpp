// The YM2612 front end: register mirror of both parts, timers, channel view
// (with channel 3's slots in the "_ex" variants), the DAC's record and
// write handler, and mirroring of writes to a real YM2612.
#include "sound/fm/ym2612.h"

#include <cstdio>

#include "hwout/direct_device.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"

namespace {

using namespace opn_reg;

enum Reg : int {
  kDacData = 0x2A,
  kDacEnable = 0x2B,
  kCh6Pan = 0xB6,
};

constexpr int kPart2 = 0x100;

// Record of channel 3's slot k (1-4) in the "_ex" view.
constexpr int slot_record(int k) { return 1 + k; }

bool in(int r, int lo, int hi) { return r >= lo && r <= hi; }

// Channel bits (0-5) a real chip is muted by: the "_ex" mask's channel 3 is
// muted only when all four of its slots are.
uint32_t hardware_channels(uint64_t m, bool ex) {
  if (!ex) return uint32_t(m & 0x3F);
  const uint32_t ch3 = ((m >> 2) & 0xF) == 0xF ? 4 : 0;
  return uint32_t((m & 3) | ch3 | ((m >> 3) & 0x38));
}

}  // namespace

ssYM2612::ssYM2612(int timer_a_id, int timer_b_id, bool slot_view, const ssChipSettings& settings)
    : ssOPNTwoPartChip(settings, "YM2612", 0), channel_count_(slot_view ? 9 : 6), ex_(slot_view) {
  InitTimers(timer_a_id, timer_b_id);
}

uint32_t ssYM2612::EngineMask(uint64_t m) const {
  if (!ex_) return uint32_t(m & 0x3F);
  // Channel 3's slots are muted through the key register.
  return uint32_t((m & 3) | ((m >> 3) & 0x38));
}

bool ssYM2612::Init(uint32_t clock, int /*output_rate*/) {
  clock_ = clock;
  real_.Bind({{SS_DEV_YM2612, clock}}, clock, 0);
  SetTickPeriod(72.0 / (clock / 2));
  name_ = chip_name_;
  const uint8_t hardware = HasRealChip() ? 1 : 0;
  if (!ex_) {
    for (int i = 0; i < 6; ++i) chip_init_channel(channels_[i], chip_name_.c_str(), i + 1, "%s Ch%d", 1, hardware);
  } else {
    constexpr int kChannelOf[9] = {1, 2, 3, 3, 3, 3, 4, 5, 6};
    for (int i = 0; i < 9; ++i) {
      char label[ssChannelInfo::kNameSize];
      if (i >= 2 && i <= 5)
        std::snprintf(label, sizeof label, "%s Ch3 SLOT%d", chip_name_.c_str(), i - 1);
      else
        std::snprintf(label, sizeof label, "%s Ch%d", chip_name_.c_str(), kChannelOf[i]);
      chip_init_channel_label(channels_[i], label, 1, hardware);
    }
  }
  // An FM sample takes 144 clocks.
  BuildNoteTable(notes_, clock, 144.0);
  return false;
}

ssChannelInfo* ssYM2612::GetChannelInfo(int i) {
  return i >= 0 && i < channel_count_ ? &channels_[i] : nullptr;
}

// ---- bus --------------------------------------------------------------------

void ssYM2612::Write(int port, int data) {
  data &= 0xFF;
  if (LatchAddress(port, uint8_t(data))) return;
  const int part = PortPart(port);
  // WritePart hands back the byte for the engine (part 2's unchanged).
  if (PartSelected(part)) data = WritePart(part, PartLatch(part), data);
  // A real chip plays alone: the engine gets nothing.
  if (!real_.GetDirectDevice()) WriteEngine(port & 3, data);
}

uint8_t ssYM2612::Read(int port) {
  const uint8_t value = ReadEngine(port & 3);
  ssIDirectDevice* d = real_.GetDirectDevice();
  if (!d || (port & 1)) return value;
  // The busy bit from the real chip, the timer flags from this side.
  return uint8_t((d->GetRegister((port & 2) ? kPart2 : 0) & 0x80) | (value & 3));
}

// Mirror, real chip, timers and view; returns the value the engine gets.
int ssYM2612::WritePart(int part, int r, int data) {
  const int full = part * kPart2 + r;
  if (real_.GetDirectDevice()) SendReal(part, r, data);
  const uint8_t old_dac_enable = mirror_[kDacEnable];
  mirror_[full] = uint8_t(data);
  if (part == 1) {
    UpdateDisplay(1, r, uint8_t(data));
    return data;
  }
  if (WriteOpnTimer(r, data)) return data;
  switch (r) {
    case kKey: return UpdateKeyDisplay(uint8_t(data));
    case kDacData:
    case kDacEnable: UpdateDac(r, uint8_t(data), old_dac_enable); break;
    default: UpdateDisplay(0, r, uint8_t(data)); break;
  }
  return data;
}

// ---- real chip --------------------------------------------------------------

// Part 1: the FM registers and the key register, of 0x27 only the channel-3
// mode; part 2: the FM registers.
uint8_t ssYM2612::SendMask(int part, int r) {
  if (part == 1) return r >= 0x30 ? 0xFF : 0;
  if (r == kMode) return 0xC0;
  if (in(r, 0x20, 0x23) || r == kKey || r == 0x29 || r >= 0x2C) return 0xFF;
  return 0;
}

opn_real::FmView ssYM2612::RealView(int part) const {
  opn_real::FmView v = PartView(part);
  v.fm_muted = uint8_t(hardware_channels(mute_mask_.load(), ex_));
  return v;
}

void ssYM2612::SendReal(int part, int r, int data) {
  ssIDirectDevice* d = real_.GetDirectDevice();
  const uint8_t mask = SendMask(part, r);
  if (!d || !mask) return;
  const int value = opn_real::FmValueResending(RealView(part), r, data,
                                               [&](int reg, int v) { d->SetRegister(part * kPart2 + reg, v); });
  d->SetRegister(part * kPart2 + r, value & mask);
}

void ssYM2612::ResendToRealChip(int full_reg) {
  const int part = full_reg >> 8, r = full_reg & 0xFF;
  if (ssIDirectDevice* d = real_.GetDirectDevice())
    d->SetRegister(full_reg, opn_real::FmValue(RealView(part), r, mirror_[full_reg], nullptr));
}

void ssYM2612::SetMuteMask(uint64_t mask) {
  const uint64_t old = GetMuteMask();
  ssSoundChip::SetMuteMask(mask);
  SetEngineMuteMask(EngineMask(mask));
  if (!real_.GetDirectDevice()) return;
  // The total levels of every channel whose muting on the chip changed.
  const uint32_t changed = hardware_channels(old, ex_) ^ hardware_channels(mask, ex_);
  for (int c = 0; c < 6; ++c) {
    if (!((changed >> c) & 1)) continue;
    const int base = (c >= 3 ? kPart2 : 0) + kTotalLevel + c % 3;
    for (int p = 0; p < 4; ++p) ResendToRealChip(base + 4 * p);
  }
}

// ---- channel view -------------------------------------------------------------

uint8_t ssYM2612::UpdateKeyDisplay(uint8_t data) {
  return KeyRegisterDisplay(channels_, data, ex_, mute_mask_.load());
}

void ssYM2612::UpdateDac(int r, uint8_t data, uint8_t old_dac_enable) {
  if (dac_handler_) {
    dac_handler_(r, data);
    return;
  }
  ssChannelInfo& info = channels_[GetDacRecord()];
  if (r == kDacEnable) {
    if (data != old_dac_enable) info.KeyOff();
    return;
  }
  if (!DacEnabled()) return;
  if (data == 0x80) {
    info.KeyOff();
    return;
  }
  info.status = 255;
  info.note = ssChannelInfo::kDefaultNote;
  chip_set_level_by_pan(info, data ^ 0x80);
}

void ssYM2612::UpdateLevel(int record, int part, int c) {
  chip_set_level_by_pan(channels_[record], 127 - CarrierMeanLevel(mirror_ + part * kPart2, c));
}

void ssYM2612::UpdateDisplay(int part, int r, uint8_t data) {
  if (ex_ && part == 0 && UpdateSlotView(&channels_[slot_record(1)], mirror_, notes_, r, data, mirror_[0xA6]))
    return;
  const int c = r & 3;
  if (c == 3 || r < 0x30) return;
  const int record = c + (ex_ ? 6 : 3) * part;
  if (in(r, kTotalLevel, kTotalLevel + 0x0F) || in(r, kAlgorithm, kAlgorithm + 0x0F)) {
    if (r >= kPan) channels_[record].pan = PanOfBits(data);
    UpdateLevel(record, part, c);
    if (r == kCh6Pan && part == 1 && dac_handler_) dac_handler_(kCh6Pan, data);
  } else if (in(r, kFNumber, kFNumber + 2)) {
    channels_[record].note = notes_[((mirror_[part * kPart2 + r + 4] << 8) + data) & 0x3FFF];
  }
}

// The YM2608 front end: register mirror of both parts, timers, prescaler,
// channel view, note table, mirroring of writes to a real chip and the
// ADPCM memory upload.
#include "sound/fm/ym2608.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/fm/opn_mute_resend.h"

namespace {

using namespace opn_reg;

enum Reg : int {
  kRhythmKey = 0x10,
  kRhythmTotal = 0x11,
  kRhythmLevel = 0x18,  // 0x18-0x1D: pan and level of BD SD TOP HH TOM RIM
  // Part 2 (ADPCM-B).
  kAdpcmControl1 = 0x00,
  kAdpcmControl2 = 0x01,
  kAdpcmData = 0x08,
  kAdpcmDeltaNLow = 0x09,
  kAdpcmDeltaNHigh = 0x0A,
  kAdpcmLevel = 0x0B,
  kAdpcmFlags = 0x10,
};

constexpr int kPart2 = 0x100;
constexpr const char* kRhythmLabels[6] = {"BD ", "SD ", "TOP", "HH ", "TOM", "RIM"};
// Redraw ticks the view keeps a rhythm key on.
constexpr uint32_t kRhythmHold = 4;

// Record of channel 3's slot k (1-4) in the slot view.
constexpr int slot_record(int k) { return 1 + k; }

}  // namespace

ssYM2608::ssYM2608(int timer_a_id, int timer_b_id, int real_chip, bool adpcm, bool slot_view,
                   const ssChipSettings& settings)
    : ssOPNTwoPartChip(settings, "YM2608", real_chip),
      fm_views_(slot_view ? 9 : 6),
      slot_view_(slot_view),
      adpcm_(adpcm),
      adpcm_record_(adpcm ? fm_views_ : -1),
      rhythm_record_(adpcm ? fm_views_ + 1 : fm_views_) {
  InitTimers(timer_a_id, timer_b_id);
  mirror_[0x029] = 0x1F;
  mirror_[kPart2 + kAdpcmFlags] = 0x1C;
}

uint32_t ssYM2608::EngineMask(uint64_t m) const {
  uint32_t e;
  if (adpcm_)
    e = slot_view_ ? uint32_t(((m >> 3) & 0xFFF8) | (m & 3)) : uint32_t(m & 0xFFFF);
  else if (!slot_view_)
    e = uint32_t((m & 0x1FF) | ((m << 1) & 0xFC00) | 0x200);
  else
    e = uint32_t((m & 3) | ((m >> 3) & 0x1F8) | ((m >> 2) & 0xFC00) | 0x200);
  // A full YM2608 module plays the ADPCM itself.
  if (real_.IsRomeoBound() && real_.IsFullOpnaModule()) e |= 1u << kEngineAdpcm;
  return e;
}

bool ssYM2608::Init(uint32_t clock, int /*output_rate*/, uint8_t*, size_t, bool, bool) {
  real_.Bind({{SS_DEV_YM2608, clock}, {SS_DEV_YMF288, clock}}, clock, SS_CLOCK_YM2608);
  clock_ = clock;
  // Timer step: 72 clocks of half the input clock with the default prescaler.
  SetTickPeriod(72.0 / (clock / 2));
  name_ = chip_name_;
  const uint8_t hardware = HasRealChip() ? 1 : 0;
  const uint8_t adpcm_hardware =
      real_.GetDirectDevice() || (real_.IsRomeoBound() && real_.IsFullOpnaModule()) ? 1 : 0;
  const std::string fm = chip_name_ + " FM";
  for (int i = 0; i < 6; ++i) {
    const int record = (slot_view_ && i >= 3) ? i + 3 : i;
    chip_init_channel(channels_[record], fm.c_str(), i + 1, "%s Ch%d", 1, hardware);
  }
  if (slot_view_) {
    const std::string ch3 = fm + " Ch3";
    for (int k = 1; k <= 4; ++k) chip_init_channel(channels_[slot_record(k)], ch3.c_str(), k, "%s SLOT%d", 1, hardware);
  }
  if (adpcm_) chip_init_channel_label(channels_[adpcm_record_], "YM2608 ADPCM", 1, adpcm_hardware);
  for (int i = 0; i < kRhythms; ++i) {
    const std::string label = chip_name_ + " RHY-" + kRhythmLabels[i];
    ssChannelInfo& info = channels_[rhythm_record_ + i];
    chip_init_channel_label(info, label.c_str(), 1, hardware);
    info.hold_time = kRhythmHold;
  }
  return true;
}

void ssYM2608::SetRealChipFmGain(int gain) {
  if (!real_.IsFullOpnaModule()) real_gain_ = gain;
}

void ssYM2608::SetRealChipRhythmGain(int gain) {
  if (!real_.IsFullOpnaModule()) rhythm_gain_ = gain;
}

void ssYM2608::SetPartVolumesFromSettings() {
  const ssChipSettings& s = Settings();
  SetPartVolume(0, s.ym2608_volume_fm);
  SetPartVolume(1, s.ym2608_volume_psg);
  SetPartVolume(2, s.ym2608_volume_rhythmt);
  SetPartVolume(3, s.ym2608_volume_adpcm);
}

void ssYM2608::SetClockDividers(int fm_divider, int ssg_divider) {
  // An FM sample takes 24 clocks per unit of the divider.
  SetDividers(clock_ / 2, fm_divider, ssg_divider, 24.0);
}

int ssYM2608::GetChannelCount() { return ssg_->GetChannelCount() + fm_views_ + kRhythms + (adpcm_ ? 1 : 0); }

ssChannelInfo* ssYM2608::GetChannelInfo(int i) {
  return ChannelWithSsg(channels_, fm_views_, GetChannelCount(), i);
}

// ---- bus --------------------------------------------------------------------

// 0x2D-0x2F set the FM and SSG dividers (6/4, 3/2, 2/1); once 0x2E has
// chosen divider 3, 0x2D is ignored. Nothing reaches real hardware.
void ssYM2608::SelectPrescaler(int reg) {
  const int i = PrescalerChoice(reg, fm_divider_);
  if (i < 0) return;
  SetClockDividers(kPrescalerFm[i], kPrescalerSsg[i]);
  WriteEngine(reg, 0);
  SetTickPeriod(kPrescalerFm[i] * 12.0 / (clock_ / 2));
}

void ssYM2608::Write(int port, int data) {
  data &= 0xFF;
  last_data_ = uint8_t(data);
  if (LatchAddress(port, uint8_t(data))) {
    if (!(port & 2) && data >= kPrescaler6 && data <= kPrescaler2) SelectPrescaler(data);
    return;
  }
  // The data port of the part not selected only reaches the engine, at the
  // latch of its own part.
  const int part = PortPart(port);
  if (PartSelected(part)) WritePart(part, PartLatch(part), data);
  else RouteToEngine(part, PartLatch(part), data);
}

// What the engine receives with a direct device: the rhythm and ADPCM
// units run silently (no pan, no level) so that their flags stay valid.
bool ssYM2608::RouteDirect(int part, int r, int& data) const {
  if (part == 0) {
    if (r == kRhythmKey || (r >= 0x12 && r <= 0x17)) return true;
    if (r == kRhythmTotal || (r >= kRhythmLevel && r <= kRhythmLevel + 5)) {
      data = 0;
      return true;
    }
    return false;
  }
  if (r == kAdpcmControl1 || (r >= 0x02 && r <= 0x0A) || (r >= 0x0C && r <= 0x0F)) return true;
  if (r == kAdpcmControl2 || r == kAdpcmLevel) {
    data = 0;
    return true;
  }
  return false;
}

// With the stream the engine keeps FM, SSG and rhythm silent and plays the
// ADPCM unit.
bool ssYM2608::RouteRomeo(int part, int r) {
  if (part == 1) return true;
  return !((r >= 0x07 && r <= 0x0A) || r == 0x0D || (r >= 0x10 && r <= 0x1F) || (r >= kMode && r <= 0x29));
}

uint8_t ssYM2608::StreamMask(int part, int r) const {
  if (real_.IsFullOpnaModule()) return 0xFF;
  if (part == 0) return r == kMode ? 0xC0 : 0xFF;
  return r >= 0x10 ? 0xFF : 0;  // no ADPCM memory on the module
}

void ssYM2608::WritePart(int part, int r, int data) {
  const int full = part * kPart2 + r;
  const bool real = HasRealChip();
  if (real) {
    const int value = RealValue(part, r, data);
    real_.SendDevice(full, value);
    if (const uint8_t mask = StreamMask(part, r)) real_.SendStream(full, value & mask);
  }
  if (part == 1 && !adpcm_ && (r == kAdpcmData || r == 0x0E)) return;
  mirror_[full] = uint8_t(data);

  uint8_t engine_data = uint8_t(data);
  if (part == 1) {
    if (!adpcm_ && (r == kAdpcmControl1 || r == kAdpcmControl2 || r == kAdpcmDeltaNLow ||
                    r == kAdpcmDeltaNHigh || r == kAdpcmLevel))
      return;
    UpdatePart2Display(r, uint8_t(data));
  } else if (!WriteOpnTimer(r, data)) {
    switch (r) {
      case kKey: engine_data = UpdateKeyDisplay(uint8_t(data)); break;
      case kRhythmKey:
        for (int i = 0; i < kRhythms; ++i) {
          if (!((data >> i) & 1)) continue;
          ssChannelInfo& info = channels_[rhythm_record_ + i];
          if (data & 0x80) info.KeyOff();
          else info.KeyOn();
        }
        break;
      case kFNumberHigh: case kFNumberHigh + 1: case kFNumberHigh + 2:
        fnum_high_[0] = uint16_t(data & 0x3F);
        break;
      default:
        if (r >= kRhythmLevel && r <= kRhythmLevel + 5) UpdateRhythmDisplay(r, uint8_t(data));
        else if (r >= 16) UpdateDisplay(r, uint8_t(data), 0);
        break;
    }
  }

  // SSG registers the engine does not get still show in the SSG's view.
  if (!RouteToEngine(part, r, engine_data) && part == 0 && r < 16) MirrorSsgWrite(r, data);
}

// Without real hardware the engine gets every write. With a direct device
// it gets the direct-device rows; with the stream the stream rows, with the
// data as the direct-device rule left it when both are bound.
bool ssYM2608::RouteToEngine(int part, int r, int data) {
  return real_.RouteToEngine(
      data, [&](int& d) { return RouteDirect(part, r, d); }, [&] { return RouteRomeo(part, r); },
      [&](int d) { WriteEngine(part * kPart2 + r, d); });
}

uint8_t ssYM2608::Read(int port) {
  switch (port & 3) {
    case 0: return real_.StatusWithBusy(GetStatus());
    case 1:
      if (latch1_ < 16) return mirror_[latch1_];
      if (latch1_ == 0xFF) return 1;  // identification
      return last_data_;
    case 2: return uint8_t((ReadEngine(2) & 0xFC) | GetStatus());
    default: return latch2_ == kAdpcmData ? ReadEngine(3) : last_data_;
  }
}

// ---- real chip --------------------------------------------------------------

opn_real::FmView ssYM2608::RealView(int part) const {
  opn_real::FmView v = PartView(part);
  v.gain = real_gain_;
  v.slot_view = slot_view_;
  const uint64_t m = mute_mask_.load();
  v.fm_muted = uint8_t((m & 7) | (((slot_view_ ? m >> 6 : m >> 3) & 7) << 3));
  v.slot_muted = uint8_t((m >> 1) & 0x1E);
  return v;
}

// The FM rules; an algorithm write first re-sends the total levels whose
// carrier role changes.
int ssYM2608::RealChipValue(int part, int r, int data) {
  return opn_real::FmValueResending(RealView(part), r, data, [&](int reg, int v) { SendReal(part, reg, v); });
}

int ssYM2608::RealValue(int part, int r, int data) {
  if (part == 0) {
    const int ssg = opn_real::SsgMuteValue(r, data, SsgMuteBits());
    return opn_real::RhythmValue(r, RealChipValue(0, r, ssg), RhythmMuteBits(), rhythm_gain_);
  }
  const int v = RealChipValue(1, r, data);
  return r == kAdpcmLevel && AdpcmMuted() ? 0 : v;
}

void ssYM2608::SendReal(int part, int r, int value) {
  real_.SendDevice(part * kPart2 + r, value);
  if (const uint8_t mask = StreamMask(part, r)) real_.SendStream(part * kPart2 + r, value & mask);
}

void ssYM2608::ResendToRealChip(int full_reg) {
  const int part = full_reg >> 8, r = full_reg & 0xFF;
  SendReal(part, r, RealValue(part, r, mirror_[full_reg]));
}

void ssYM2608::ResendLevels(uint64_t changed) {
  // FM channels: total levels of those whose bit changed.
  for (int c = 0; c < 6; ++c) {
    if (c == 2) continue;
    const int bit = (slot_view_ && c >= 3) ? c + 3 : c;
    if (!((changed >> bit) & 1)) continue;
    const int base = (c >= 3 ? kPart2 : 0) + kTotalLevel + c % 3;
    for (int p = 0; p < 4; ++p) ResendToRealChip(base + 4 * p);
  }
  opn_real::ResendChannel3Levels(changed, slot_view_, mirror_[kMode], [this](int reg) { ResendToRealChip(reg); });
  opn_real::ResendSsgMutes(unsigned(changed >> fm_views_) & 7, SsgMuteBits(), mirror_,
                           [this](int reg, int value) { SendReal(0, reg, value); });
  for (int i = 0; i < kRhythms; ++i)
    if ((changed >> (rhythm_record_ + 3 + i)) & 1) ResendToRealChip(kRhythmLevel + i);
  if (adpcm_record_ >= 0 && ((changed >> (adpcm_record_ + 3)) & 1)) ResendToRealChip(kPart2 + kAdpcmLevel);
}

void ssYM2608::SetMuteMask(uint64_t mask) {
  const uint64_t old = GetMuteMask();
  ssSoundChip::SetMuteMask(mask);
  SetEngineMuteMask(EngineMask(mask));
  if (HasRealChip()) ResendLevels(old ^ mask);
}

void ssYM2608::UploadAdpcmToRealChip(const uint8_t* image, size_t length, bool eight_bit,
                                     ssUploadProgress& progress) {
  ssIDirectDevice* device = real_.GetDirectDevice();
  const bool stream = real_.IsRomeoBound() && real_.IsFullOpnaModule();
  if ((!device && !stream) || (!image && length)) return;
  auto put = [&](int reg, int value) {
    if (device) device->SetRegister(reg, value);
    if (stream) real_.WriteNow(reg, value);
  };
  progress.BeginProgress("ADPCM", int(length));
  // Reset the unit and its flags; memory write from address 0 up to the
  // last stop and limit address of the memory size.
  const int top = eight_bit ? 0x1F : 0xFF;
  const int setup[][2] = {
      {0x100, 0x01}, {0x110, 0x80}, {0x110, 0x13}, {0x110, 0x80}, {0x100, 0x60},
      {0x101, eight_bit ? 0x02 : 0x00}, {0x102, 0x00}, {0x103, 0x00}, {0x104, 0xFF}, {0x105, top},
      {0x10C, 0xFF}, {0x10D, top},
  };
  for (const auto& w : setup) put(w[0], w[1]);
  for (size_t i = 0; i < length; ++i) {
    if (progress.IsQuitRequested()) return;
    progress.SetProgress(int(i));
    put(0x108, image[i]);
    put(0x110, 0x08);
    put(0x110, 0x00);
    ssYieldDuringUpload(i);
  }
  const int finish[][2] = {{0x110, 0x1B}, {0x110, 0x13}, {0x100, 0x00}, {0x110, 0x80},
                           {0x110, 0x00}, {0x100, 0x20}, {0x101, eight_bit ? 0xC2 : 0xC0}};
  for (const auto& w : finish) put(w[0], w[1]);
  if (!device) return;
  while (device->IsBusy()) {
    if (progress.IsQuitRequested()) return;
    std::this_thread::yield();
  }
}

void ssYM2608::ConvertToBitPlanes(uint8_t* image, size_t length, bool eight_bit) {
  if (!eight_bit || !image) return;
  constexpr size_t kPlane = kAdpcmMemory / 8;
  length = std::min(length, kAdpcmMemory);
  std::vector<uint8_t> planes(kAdpcmMemory, 0);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = image[i];
    for (int n = 0; n < 8; ++n)
      if ((b >> n) & 1) planes[size_t(n) * kPlane + i / 8] |= uint8_t(1 << (i & 7));
  }
  std::copy(planes.begin(), planes.begin() + long(length), image);
}

// ---- channel view -------------------------------------------------------------

uint8_t ssYM2608::UpdateKeyDisplay(uint8_t data) {
  return KeyRegisterDisplay(channels_, data, slot_view_, mute_mask_.load());
}

int ssYM2608::FmRecord(int c, int part) const { return c + (slot_view_ ? 6 : 3) * part; }

// Level: 127 minus the mean mirrored total level of the carriers, by pan.
void ssYM2608::UpdateLevel(int record, int part, int c) {
  chip_set_level_by_pan(channels_[record], 127 - CarrierMeanLevel(mirror_ + part * kPart2, c));
}

void ssYM2608::UpdateDisplay(int r, uint8_t data, int part) {
  const int c = r & 3;
  if (c == 3) return;
  if (slot_view_ && part == 0 &&
      UpdateSlotView(&channels_[slot_record(1)], mirror_, notes_, r, data, uint8_t(fnum_high_[0])))
    return;
  const int record = FmRecord(c, part);
  if ((r >= kTotalLevel && r < kTotalLevel + 0x10) || (r >= kAlgorithm && r < kAlgorithm + 0x10)) {
    if (r >= kPan) channels_[record].pan = PanOfBits(data);
    UpdateLevel(record, part, c);
  } else if (r >= kFNumber && r < kFNumber + 4) {
    channels_[record].note = notes_[((fnum_high_[part] << 8) + data) & 0x3FFF];
  }
}

void ssYM2608::UpdateRhythmDisplay(int r, uint8_t data) {
  ssChannelInfo& info = channels_[rhythm_record_ + (r - kRhythmLevel)];
  info.pan = PanOfBits(data);
  chip_set_level_by_pan(info, (data & 0x1F) << 2);
}

void ssYM2608::UpdatePart2Display(int r, uint8_t data) {
  switch (r) {
    case kFNumberHigh: case kFNumberHigh + 1: case kFNumberHigh + 2:
      fnum_high_[1] = uint16_t(data & 0x3F);
      return;
    case kAdpcmControl1: case kAdpcmControl2: case kAdpcmDeltaNLow: case kAdpcmDeltaNHigh: case kAdpcmLevel:
      if (adpcm_) UpdateAdpcmDisplay(r, data);
      return;
    default:
      UpdateDisplay(r, data, 1);
      return;
  }
}

void ssYM2608::UpdateAdpcmDisplay(int r, uint8_t data) {
  ssChannelInfo& info = channels_[adpcm_record_];
  switch (r) {
    case kAdpcmControl1:
      if (data & 0x80) info.KeyOn();
      else info.KeyOff();
      break;
    case kAdpcmControl2:
      info.pan = PanOfBits(data);
      chip_set_level_by_pan(info, mirror_[kPart2 + kAdpcmLevel] >> 1);
      break;
    case kAdpcmLevel: chip_set_level_by_pan(info, data >> 1); break;
    default:
      info.note = AdpcmBNote(mirror_[kPart2 + kAdpcmDeltaNHigh] * 256 + mirror_[kPart2 + kAdpcmDeltaNLow], clock_);
      break;
  }
}

// ---- helpers for the engines ----------------------------------------------------

void ssYM2608::MakeSsg(int type, int engine) { CreateSsg(type, engine, real_.IsRomeoBound(), chip_name_); }

void ssYM2608::StartSsg(uint32_t clock, int output_rate) {
  ssOPNChip::StartSsg(clock, output_rate, real_.IsRomeoBound(), real_.GetDirectDevice() != nullptr, chip_name_);
}

void ssYM2608::EndAdpcmNote() {
  if (!adpcm_ || (real_.IsRomeoBound() && real_.IsFullOpnaModule())) return;
  if (!AdpcmBusy()) channels_[adpcm_record_].status &= ssChannelInfo::kKeyOnEvent;
}

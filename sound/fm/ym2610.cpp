// The YM2610 and YM2610B front end: register mirror of both parts, timers,
// channel view, note table, mirroring of writes to a real chip and the
// ADPCM ROM upload.
#include "sound/fm/ym2610.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"

namespace {

using namespace opn_reg;

// Front end of the YM2610 (four FM channels) and the YM2610B (six), which an engine subclass
// completes. Write latches addresses; a data byte for the selected part goes through WritePart to
// the real hardware, into the register mirror, to the timers and channel view, and last to the
// engine as far as the routing rules allow. The mirror keeps what the program wrote, without
// mutes, so a change of the mute mask can rebuild the hardware's registers from it. Init must bind
// the hardware and store the clock before writes, dividers or notes are used, and the inner SSG
// must exist before channels are counted or muted.
enum Reg : int {
  kSsgEnable = 0x07,
  kAdpcmBControl = 0x10,
  kAdpcmBPan = 0x11,
  kAdpcmBDeltaNLow = 0x19,
  kAdpcmBDeltaNHigh = 0x1A,
  kAdpcmBLevel = 0x1B,
  kFlagControl = 0x1C,
  kIrqEnable = 0x29,
  // Part 2.
  kAdpcmAKey = 0x00,
  kAdpcmATotal = 0x01,
  kAdpcmALevel = 0x08,  // 0x08-0x0D: pan and level of channels 1-6
};

// Part and register combine into one number for the mirror, the device, the stream and the engine:
// register 0x28 of part 2 is 0x128.
constexpr int kPart2 = 0x100;
// Pseudo registers of a direct device's sample memory: three address bytes,
// the memory kind (1 ADPCM-A, 0 ADPCM-B), the data.
constexpr int kMemoryAddress = 0x200;
constexpr int kMemoryKind = 0x203;
constexpr int kMemoryData = 0x204;

// Both ends belong to the range.
bool in(int r, int lo, int hi) { return r >= lo && r <= hi; }

}  // namespace

// The FM records come first, then six for ADPCM-A and one for ADPCM-B: they start at 4 and 10 on
// the YM2610, at 6 and 12 on the YM2610B. Both starts are computed from fm_channels_, so the class
// must declare it before them.
ssYM2610::ssYM2610(int timer_a_id, int timer_b_id, const ssChipSettings& settings, bool six_channels,
                   int real_chip)
    : ssOPNTwoPartChip(settings, "YM2610", real_chip),
      six_(six_channels),
      fm_channels_(six_channels ? 6 : 4),
      adpcm_a_record_(fm_channels_),
      adpcm_b_record_(fm_channels_ + kAdpcmAChannels) {
  InitTimers(timer_a_id, timer_b_id);
}

// The chip mask follows the channel order: FM, SSG, ADPCM-A, ADPCM-B. The engine's layout is the
// same for both models: FM slots in bits 0-5, SSG in 6-8, ADPCM-B in 9, ADPCM-A in 10-15.
uint32_t ssYM2610::EngineMask(uint64_t m) const {
  // FM and SSG stay in place, ADPCM-A moves up one bit and ADPCM-B drops from bit 15 to 9: 0x8200
  // becomes 0x0600.
  if (six_) return uint32_t((m & 0x1FF) | ((m << 1) & 0xFC00) | ((m >> 6) & 0x200));
  // The YM2610 lacks slots 0 and 3, so engine bits 0 and 3 stay clear. FM 1-2 go to bits 1-2, FM
  // 3-4 to bits 4-5: mask 0x0004 becomes 0x0010.
  return uint32_t(((m << 1) & 0x0006) | ((m << 2) & 0x01F0) | ((m << 3) & 0xFC00) | ((m >> 4) & 0x0200));
}

bool ssYM2610::Init(uint32_t clock, int /*output_rate*/, const uint8_t*, size_t, const uint8_t*, size_t) {
  if (six_)
    real_.Bind({{SS_DEV_YM2610B, clock}, {SS_DEV_YM2610, clock}}, clock, SS_CLOCK_YM2608);
  else
    real_.Bind({{SS_DEV_YM2610, clock}, {SS_DEV_YM2610B, clock}}, clock, SS_CLOCK_YM2608);
  clock_ = clock;
  // Timer step: 72 clocks of half the input clock.
  SetTickPeriod(72.0 / (clock / 2));
  name_ = chip_name_;
  // The stream module runs its timers' interrupts off and ADPCM flags on.
  if (real_.IsRomeoBound()) real_.SendStream(kIrqEnable, 0x83);
  const uint8_t hardware = HasRealChip() ? 1 : 0;
  // ADPCM records count as hardware only with a direct device, since the ADPCM-A registers are not
  // sent to the stream.
  const uint8_t adpcm_hardware = real_.GetDirectDevice() ? 1 : 0;
  const std::string fm = chip_name_ + " FM";
  const std::string a = chip_name_ + " ADPCM-A";
  const std::string b = chip_name_ + " ADPCM-B";
  for (int i = 0; i < fm_channels_; ++i) chip_init_channel(channels_[i], fm.c_str(), i + 1, "%s Ch%d", 1, hardware);
  for (int i = 0; i < kAdpcmAChannels; ++i)
    chip_init_channel(channels_[adpcm_a_record_ + i], a.c_str(), i + 1, "%s Ch%d", 1, adpcm_hardware);
  chip_init_channel_label(channels_[adpcm_b_record_], b.c_str(), 1, adpcm_hardware);
  // No engine is started at this level, so the result is false whether or not hardware was bound.
  return false;
}

void ssYM2610::SetPartVolumesFromSettings() {
  const ssChipSettings& s = Settings();
  SetPartVolume(0, s.ym2610_volume_fm);
  SetPartVolume(1, s.ym2610_volume_psg);
  SetPartVolume(2, s.ym2610_volume_adpcma);
  SetPartVolume(3, s.ym2610_volume_adpcmb);
}

void ssYM2610::SetClockDividers(int fm_divider, int ssg_divider) {
  // Works from the halved input clock, like the timer step, and so needs Init first. At 8,000,000
  // Hz that step is 72 / 4,000,000 s, or 18 microseconds.
  SetDividers(clock_ / 2, fm_divider, ssg_divider, 24.0);
}

// The last 1 is the ADPCM-B channel.
int ssYM2610::GetChannelCount() { return ssg_->GetChannelCount() + fm_channels_ + kAdpcmAChannels + 1; }

ssChannelInfo* ssYM2610::GetChannelInfo(int i) {
  return ChannelWithSsg(channels_, fm_channels_, GetChannelCount(), i);
}

// ---- bus --------------------------------------------------------------------

void ssYM2610::Write(int port, int data) {
  data &= 0xFF;
  // Taken before the latch is handled, so address bytes count too: on a YM2610, after address
  // 0x20, port 1 reads back 0x20.
  last_data_ = uint8_t(data);
  if (LatchAddress(port, uint8_t(data))) return;
  // The data port of the part not selected only reaches the engine, at the
  // latch of its own part.
  const int part = PortPart(port);
  if (PartSelected(part)) WritePart(part, PartLatch(part), data);
  else RouteToEngine(part, PartLatch(part), data);
}

bool ssYM2610::SentToDevice(int part, int r) const {
  if (part == 1) return true;
  // The mode register is held back on both models because the timers run in this front end. The
  // YM2610B also loses the rest up to 0x2F except the key register.
  return six_ ? !in(r, kMode, 0x2F) || r == kKey : r != kMode;
}

bool ssYM2610::SentToStream(int part, int r) const {
  // Holds back the ADPCM-A registers, which are left to the engine.
  if (part == 1) return r >= 0x10;
  if (r == kMode) return false;
  // On the YM2610B the value Init sent to 0x29 must stand, so later writes to it are held back. On
  // the YM2610 the ADPCM-B registers are.
  return six_ ? r != kIrqEnable : !in(r, 0x10, 0x1F);
}

void ssYM2610::WritePart(int part, int r, int data) {
  const int full = part * kPart2 + r;
  if (HasRealChip()) {
    const bool device = real_.GetDirectDevice() && SentToDevice(part, r);
    const bool stream = real_.IsRomeoBound() && SentToStream(part, r);
    if (device || stream) {
      // May send other registers of the part through SendReal before this one, so it runs once for
      // both targets.
      const int value = RealChipValue(part, r, data);
      if (device) real_.SendDevice(full, DeviceOnlyValue(part, r, value));
      if (stream) real_.SendStream(full, value);
    }
  }
  // Stores the program's data, not the muted value, so that unmuting can restore it. It must
  // precede Bookkeep, whose display code reads the mirror for levels and notes.
  mirror_[full] = uint8_t(data);
  Bookkeep(part, r, uint8_t(data));
  // SSG registers the engine does not get still show in the SSG's view.
  if (!RouteToEngine(part, r, data) && part == 0 && r < 16) MirrorSsgWrite(r, data);
}

void ssYM2610::Bookkeep(int part, int r, uint8_t data) {
  if (part == 1) {
    if (r == kAdpcmAKey || in(r, kAdpcmALevel, kAdpcmALevel + 5)) UpdateAdpcmA(r, data);
    else UpdateFmDisplay(1, r, data);
    return;
  }
  // True means the write belonged to the timers and has nothing to show.
  if (WriteOpnTimer(r, data)) return;
  switch (r) {
    case kKey: {
      const int c = KeyChannel(data);
      // One keyed operator out of the four is enough to show the channel as on.
      if (c >= 0) KeyDisplay(channels_[c], (data & 0xF0) != 0);
      return;
    }
    case kAdpcmBControl:
    case kAdpcmBPan:
    case kAdpcmBDeltaNLow:
    case kAdpcmBDeltaNHigh:
    case kAdpcmBLevel: UpdateAdpcmB(r, data); return;
    default:
      // Registers below 0x10 belong to the SSG, which has a view of its own.
      if (r >= 0x10) UpdateFmDisplay(0, r, data);
      return;
  }
}

// What the engine receives with a direct device: the ADPCM units run
// silently (no pan, no level) so that their end flags stay valid.
bool ssYM2610::RouteDirect(int part, int r, int& data) const {
  if (part == 0) {
    // Control, addresses and delta-N pass unchanged, so the silent unit runs through the sample at
    // the right speed and reaches its end when the device does.
    if (r == kAdpcmBControl || in(r, 0x12, 0x1A) || in(r, 0x1C, 0x1F)) return true;
    if (r == kAdpcmBPan || r == kAdpcmBLevel) {
      data = 0;
      return true;
    }
    return false;
  }
  if (r == kAdpcmAKey || in(r, 0x02, 0x07) || in(r, 0x10, 0x2F)) return true;
  if (r == kAdpcmATotal || in(r, kAdpcmALevel, kAdpcmALevel + 5)) {
    // data is a reference: the zero set here is what the engine gets, while the device has been
    // sent the real value.
    data = 0;
    return true;
  }
  return false;
}

// With the stream the engine keeps FM and SSG silent and plays the ADPCM
// channels (the YM2610B's module plays ADPCM-B itself).
bool ssYM2610::RouteRomeo(int part, int r) const {
  if (part == 1) return true;
  // Without its enable register and three levels the engine's SSG makes no sound; WritePart still
  // shows these writes in the SSG's view.
  if (in(r, 0x07, 0x0A) || r == 0x0D || r == kMode) return false;
  // On the YM2610 the engine never sees a key-on, so its FM stays silent.
  return six_ ? !in(r, 0x10, 0x1F) : !in(r, kKey, kIrqEnable);
}

// Without real hardware the engine gets every write. With a direct device
// it gets the direct-device rows; with the stream the stream rows, with the
// data as the direct-device rule left it when both are bound.
bool ssYM2610::RouteToEngine(int part, int r, int data) {
  return real_.RouteToEngine(
      data, [&](int& d) { return RouteDirect(part, r, d); }, [&] { return RouteRomeo(part, r); },
      [&](int d) { WriteEngine(part * kPart2 + r, d); });
}

uint8_t ssYM2610::Read(int port) {
  switch (port & 3) {
    case 0: return real_.StatusWithBusy(GetStatus());
    case 1:
      if (six_) return ReadEngine(1);
      // The SSG registers are read from the mirror, so they read back correctly even when the
      // engine did not get them.
      return latch1_ < 16 ? mirror_[latch1_] : last_data_;
    default: return ReadEngine(port & 3);
  }
}

// ---- real chip --------------------------------------------------------------

int ssYM2610::KeyChannel(int data) const {
  // Bits 0-1 give the slot and bit 2 the part. Data 0xF5 is record 4 on the YM2610B and record 2
  // on the YM2610; slots without a channel give -1.
  const int slot = data & 3;
  if (six_) return slot == 3 ? -1 : slot + (data & 4 ? 3 : 0);
  if (slot == 0 || slot == 3) return -1;
  return slot - 1 + (data & 4 ? 2 : 0);
}

// Numbers channels as KeyChannel does, from the low two bits of a register: part 1, slot 2 is
// record 3 on the YM2610.
int ssYM2610::FmRecord(int part, int c) const {
  if (c == 3) return -1;
  if (six_) return c + 3 * part;
  return c == 0 ? -1 : 2 * part + c - 1;
}

// The way back from a record to its first total level register: record 2 of a YM2610 gives 0x141.
int ssYM2610::FmLevelBase(int i) const {
  if (six_) return (i / 3) * kPart2 + kTotalLevel + i % 3;
  return (i / 2) * kPart2 + kTotalLevel + 1 + i % 2;
}

opn_real::FmView ssYM2610::RealView(int part) const {
  opn_real::FmView v = PartView(part);
  v.gain = real_gain_;
  // The engine layout numbers the channels by slot: bit slot + 3 x part.
  v.fm_muted = uint8_t(EngineMask(mute_mask_.load()) & 0x3F);
  return v;
}

int ssYM2610::RealChipValue(int part, int r, int data) {
  if (part == 0) data = opn_real::SsgMuteValue(r, data, SsgMuteBits());
  return opn_real::FmValueResending(RealView(part), r, data, [&](int reg, int v) { SendReal(part, reg, v); });
}

// Pan forcing (the YM2610 only) and the ADPCM mutes, which only a direct
// device plays.
int ssYM2610::DeviceOnlyValue(int part, int r, int value) const {
  if (!six_ && (in(r, kPan, kPan + 3) || (part == 0 && r == kAdpcmBPan) ||
                (part == 1 && in(r, kAdpcmALevel, kAdpcmALevel + 5))))
    value |= pan_force_;
  // With control forced to 0, the start bit of a muted ADPCM-B never reaches the device.
  if (part == 0 && r == kAdpcmBControl && Muted(AdpcmBBit())) return 0;
  // Only key-on loses the muted channels: 0x07 with channel 2 muted becomes 0x05. Key-off, with
  // bit 7 set, must pass or a note would hang.
  if (part == 1 && r == kAdpcmAKey && !(value & 0x80)) {
    const int muted = int(mute_mask_.load() >> AdpcmABit()) & 0x3F;
    value &= ~muted;
  }
  return value;
}

void ssYM2610::SendReal(int part, int r, int value) {
  const int full = part * kPart2 + r;
  if (real_.GetDirectDevice() && SentToDevice(part, r)) real_.SendDevice(full, DeviceOnlyValue(part, r, value));
  if (real_.IsRomeoBound() && SentToStream(part, r)) real_.SendStream(full, value);
}

void ssYM2610::ResendToRealChip(int full_reg) {
  const int part = full_reg >> 8, r = full_reg & 0xFF;
  // The mirrored data is put through the mute state in force now, so the new mask must already be
  // stored.
  SendReal(part, r, opn_real::FmValue(RealView(part), r, mirror_[full_reg], nullptr));
}

void ssYM2610::ResendMuted(uint64_t changed, uint64_t now) {
  for (int i = 0; i < fm_channels_; ++i) {
    if (!((changed >> i) & 1)) continue;
    const int base = FmLevelBase(i);
    // The total levels of a channel's four operators lie 4 registers apart.
    for (int p = 0; p < 4; ++p) ResendToRealChip(base + 4 * p);
  }
  const unsigned ssg_changed = unsigned(changed >> SsgBit()) & 7;
  if (ssg_changed) {
    const int t = int(SsgMuteBits());
    // Sets both the tone and the noise disable bit of a muted channel: channel A alone adds 0x09.
    SendReal(0, kSsgEnable, (mirror_[kSsgEnable] | t | (t << 3)) & 0xFF);
    for (int k = 0; k < 3; ++k)
      if ((ssg_changed >> k) & 1) SendReal(0, 8 + k, mirror_[8 + k]);
  }
  ssIDirectDevice* device = real_.GetDirectDevice();
  if (!device) return;
  // Only newly muted ADPCM channels are stopped. An unmuted one is not restarted and is heard
  // again from its next key-on.
  const uint64_t set = changed & now;
  for (int k = 0; k < kAdpcmAChannels; ++k)
    if ((set >> (AdpcmABit() + k)) & 1) device->SetRegister(kPart2 + kAdpcmAKey, 0x80 | (1 << k));
  if ((set >> AdpcmBBit()) & 1) {
    device->SetRegister(kFlagControl, 0x80);
    device->SetRegister(kFlagControl, 0x00);
  }
}

void ssYM2610::SetMuteMask(uint64_t mask) {
  const uint64_t old = GetMuteMask();
  // Stored before the resend, which reads the mask through RealView and SsgMuteBits; the old mask
  // had to be fetched before this.
  ssSoundChip::SetMuteMask(mask);
  SetEngineMuteMask(EngineMask(mask));
  ssg_->SetMuteMask((mask >> SsgBit()) & 7);
  if (HasRealChip()) ResendMuted(old ^ mask, mask);
}

void ssYM2610::UploadAdpcmToRealChip(const uint8_t* adpcm_a, size_t adpcm_a_length, const uint8_t* adpcm_b,
                                     size_t adpcm_b_length, ssUploadProgress& progress) {
  ssIDirectDevice* device = real_.GetDirectDevice();
  if (!device) return;
  auto upload = [&](const char* text, int kind, const uint8_t* rom, size_t length) {
    // A missing ROM counts as done, so the other one is still uploaded; false means only that the
    // user asked to quit.
    if (!rom || length == 0) return true;
    progress.BeginProgress(text, int(std::min<size_t>(length, INT32_MAX)));
    // The address is set once, to 0. All bytes then go in order to the one data register.
    for (int i = 0; i < 3; ++i) device->SetRegister(kMemoryAddress + i, 0);
    device->SetRegister(kMemoryKind, kind);
    for (size_t i = 0; i < length; ++i) {
      if (progress.IsQuitRequested()) return false;
      progress.SetProgress(int(std::min<size_t>(i, INT32_MAX)));
      device->SetRegister(kMemoryData, rom[i]);
      ssYieldDuringUpload(i);
    }
    return true;
  };
  if (!upload("ADPCM-A", 1, adpcm_a, adpcm_a_length)) return;
  if (!upload("ADPCM-B", 0, adpcm_b, adpcm_b_length)) return;
  // The device may still be working through the writes, so this waits for it, and can still be
  // left by a quit request.
  while (device->IsBusy()) {
    if (progress.IsQuitRequested()) return;
    std::this_thread::yield();
  }
}

// ---- channel view -------------------------------------------------------------

// Level: 127 minus the mean mirrored total level of the carriers, by pan;
// note from the F-number and its block.
void ssYM2610::UpdateFmDisplay(int part, int r, uint8_t data) {
  const int c = r & 3;
  const int record = FmRecord(part, c);
  // The slot has no channel on this model, so there is no record to update.
  if (record < 0) return;
  const uint8_t* bank = mirror_ + part * kPart2;
  // The algorithm decides which operators are carriers, so a write to it changes the level as much
  // as a total level does.
  if (in(r, kTotalLevel, kTotalLevel + 0x0F) || in(r, kAlgorithm, kAlgorithm + 0x0F)) {
    ssChannelInfo& info = channels_[record];
    if (r >= kPan) info.pan = PanOfBits(data);
    chip_set_level_by_pan(info, 127 - CarrierMeanLevel(bank, c));
  } else if (in(r, kFNumber, kFNumber + 3)) {
    // The note changes on the low byte only and takes the high byte from the mirror, so programs
    // write the high one first. High 0x22 and low 0x69 give index 0x2269: block 4, F-number 0x269.
    channels_[record].note = notes_[((bank[kFNumberHigh + c] << 8) + data) & 0x3FFF];
  }
}

void ssYM2610::UpdateAdpcmB(int r, uint8_t data) {
  ssChannelInfo& info = channels_[adpcm_b_record_];
  switch (r) {
    case kAdpcmBControl:
      if (data & 0x80) info.KeyOn();
      else info.KeyOff();
      return;
    case kAdpcmBPan:
      info.pan = PanOfBits(data);
      // Halving brings the 8-bit level to the view's range: 255 becomes 127.
      chip_set_level_by_pan(info, mirror_[kAdpcmBLevel] >> 1);
      return;
    case kAdpcmBLevel: chip_set_level_by_pan(info, data >> 1); return;
    default:
      // Both bytes come from the mirror, which already holds this write: 0x49 and 0xBA make 18874.
      info.note = AdpcmBNote(mirror_[kAdpcmBDeltaNHigh] * 256 + mirror_[kAdpcmBDeltaNLow], clock_);
      return;
  }
}

void ssYM2610::UpdateAdpcmA(int r, uint8_t data) {
  if (r == kAdpcmAKey) {
    for (int k = 0; k < kAdpcmAChannels; ++k) {
      if (!((data >> k) & 1)) continue;
      ssChannelInfo& info = channels_[adpcm_a_record_ + k];
      // Bit 7 turns the selected channels off: 0x03 starts channels 1 and 2, 0x81 ends channel 1.
      if (data & 0x80) info.KeyOff();
      else info.KeyOn();
    }
    return;
  }
  ssChannelInfo& info = channels_[adpcm_a_record_ + (r - kAdpcmALevel)];
  info.pan = PanOfBits(data);
  // The 5-bit level is scaled by 4, so 31 shows as 124.
  chip_set_level_by_pan(info, (data & 0x1F) << 2);
}

// ---- helpers for the engines ----------------------------------------------------

void ssYM2610::MakeSsg(int type, int engine) { CreateSsg(type, engine, real_.IsRomeoBound(), chip_name_); }

void ssYM2610::StartSsg(uint32_t clock, int output_rate) {
  // Belongs after Init, whose Bind settles which hardware is there.
  ssOPNChip::StartSsg(clock, output_rate, real_.IsRomeoBound(), real_.GetDirectDevice() != nullptr, chip_name_);
}

/*
 * Holds what the PSG engines share: choosing the engine, the route to real hardware, a register
 * mirror and the channel display. Data is written in two steps, an even port latching the register
 * number and an odd port carrying the value. WriteMirror keeps the mirror, the display and the
 * port handlers up to date, while WriteHardware sends a value to the register latched at that
 * moment, so the latch must be set first. UpdateClock builds the note table that the display
 * reads.
 */
#include "sound/chips/ay8910.h"

#include <algorithm>
#include <cstring>

#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

namespace {

enum Reg { kEnable = 7, kLevelA = 8, kEnvShape = 13, kPortA = 14, kPortB = 15 };

// Direct devices an AY-3-8910 can play on, in the order they are tried, with
// the multiple of the chip clock each kind runs at.
struct DeviceChoice {
  int kind;
  uint32_t clock_multiple;
};
constexpr DeviceChoice kDeviceSearch[] = {
    {SS_DEV_AY8910, 1},      {SS_DEV_AY8910_X2_A, 2}, {SS_DEV_AY8910_X2_B, 2},
    {SS_DEV_AY8910_X2_C, 2}, {SS_DEV_YM2203, 2},      {SS_DEV_YM2608, 4},
    {SS_DEV_YM2610, 4},      {SS_DEV_YM2610B, 4},     {SS_DEV_YMF288, 4},
};

// The SSG types get null, which makes Init leave their names as they are.
const char* chip_name_for(int type) {
  switch (type) {
    case ssAY8910::kAY8910: return "AY-3-8910";
    case ssAY8910::kYM2149: return "YM2149";
    case ssAY8910::kYMZ284: return "YMZ284";
    default: return nullptr;
  }
}

bool is_ssg_type(int type) { return type == ssAY8910::kSSG || type == ssAY8910::kSSGMirror; }

}  // namespace

ssAY8910* ssAY8910::Create(int type, int engine, int real_chip, const ssChipSettings& settings) {
  // The setting is resolved first; a value that then matches neither case gives the fmsyn engine.
  // The caller owns the new object.
  if (engine == SS_ENGINE_SETTING) engine = settings.ay38910_type;
  switch (engine) {
    case SS_ENGINE_CLASSIC: return new ssay8910_classic(type, real_chip);
    case SS_ENGINE_EMU: return new ssay8910_emu(type, real_chip);
    default: return new ssay8910_fmsyn(type, real_chip);
  }
}

ssAY8910::ssAY8910(int type, int real_chip) : type_(type), stream_(ssRomeoStream::GetInstance()) {
  // real_chip counts from 1, with 0 for none, so module 0 is asked for with 1. Types from kSSG up
  // open no chip here.
  if (real_chip != 0 && type < kSSG) {
    stream_module_ = real_chip - 1;
    stream_->OpenChip(SS_REAL_PSG, stream_module_);
    stream_enabled_ = stream_->IsChipPresent(SS_REAL_PSG, stream_module_) ? 1 : 0;
    address_code_ = ssRealPortCode(SS_PORT_SSG_ADDRESS, stream_module_);
    data_code_ = ssRealPortCode(SS_PORT_SSG_DATA, stream_module_);
  }
}

ssAY8910::~ssAY8910() {
  if (direct_device_) ssReleaseDirectDevice(direct_device_);
  if (stream_enabled_) {
    // The reset comes before the close, while the chip is still open.
    stream_->Reset(SS_REAL_PSG);
    stream_->CloseChip(SS_REAL_PSG, stream_module_);
  }
}

// An explicit request for the stream or for hardware skips the device search. Otherwise a direct
// device is tried first, and the stream stays enabled only if there is none and it supports the
// clock. A device already held from an earlier call is kept.
bool ssAY8910::Init(uint32_t clock, int output_rate, int use_stream, int hardware_only) {
  clock_ = clock;
  sample_rate_ = output_rate;
  if (use_stream) {
    stream_enabled_ = 1;
    if (hardware_only) hardware_only_ = 1;
  } else if (hardware_only) {
    hardware_only_ = 1;
  } else if (!direct_device_) {
    for (const DeviceChoice& d : kDeviceSearch) {
      // A chip clock of 2,000,000 asks for a YM2608 at 8,000,000. If acquiring fails, the search
      // goes on with the next kind.
      const uint32_t c = clock * d.clock_multiple;
      if (!ssHasDirectDevice(d.kind, c)) continue;
      direct_device_ = ssAcquireDirectDevice(d.kind, c);
      if (direct_device_) break;
    }
    if (!direct_device_ && stream_enabled_) {
      if (stream_->SupportsClock(SS_CLOCK_AY8910, clock, stream_module_)) {
        if (!is_ssg_type(type_)) stream_->SelectClock(SS_CLOCK_AY8910, clock, stream_module_);
      } else {
        stream_enabled_ = 0;
      }
    }
  }
  if (direct_device_) hardware_only_ = 1;
  if (stream_enabled_) stream_->Reset(SS_REAL_PSG);

  if (const char* name = chip_name_for(type_)) {
    name_ = name;
    display_name_ = name;
  }
  const uint8_t hardware = (direct_device_ || hardware_only_ || stream_enabled_) ? 1 : 0;
  for (int c = 0; c < 3; ++c)
    chip_init_channel(channels_[c], display_name_.c_str(), 'A' + c, "%s Ch%c", 0, hardware);
  return true;
}

ssChannelInfo* ssAY8910::GetChannelInfo(int channel) {
  return channel >= 0 && channel < 3 ? &channels_[channel] : nullptr;
}

int ssAY8910::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, int(sizeof(mirror_)), dest, max_len, start);
}

uint8_t ssAY8910::Read() {
  if (latched_ == kPortA && port_a_read_) return port_a_read_();
  if (latched_ == kPortB && port_b_read_) return port_b_read_();
  // The index stays in range because WriteMirror latches nothing above 15.
  return mirror_[latched_];
}

void ssAY8910::SetPortReadHandler(int port, PortReadFn fn) {
  if (port == 0) port_a_read_ = fn;
  if (port == 1) port_b_read_ = fn;
}

void ssAY8910::SetPortWriteHandler(int port, PortWriteFn fn) {
  if (port == 0) port_a_write_ = fn;
  if (port == 1) port_b_write_ = fn;
}

bool ssAY8910::UpdateClock(int tone_clock) {
  // An unchanged clock returns early, so the note table is rebuilt only when needed and the result
  // tells the caller whether it was.
  if (tone_clock == tone_clock_) return false;
  tone_clock_ = tone_clock;
  // The SSG types leave the hardware clock to their FM chip.
  if (!is_ssg_type(type_))
    stream_->SelectClock(SS_CLOCK_AY8910, uint32_t(2 * int64_t(tone_clock)), stream_module_);
  // The tone clock is half the chip clock: c / (8 p) = clock / (16 p).
  const double c = tone_clock;
  build_period_note_table(notes_, 4096, [c](int p) { return c / (8.0 * p); });
  return true;
}

void ssAY8910::WriteMirror(int port, int data) {
  if (!(port & 1)) {
    // A rejected number leaves the old latch standing, so the next data write goes to the register
    // chosen before.
    if (data >= 0 && data < 16) latched_ = uint8_t(data);  // larger values are ignored
    return;
  }
  data &= 0xFF;
  const int reg = latched_;
  mirror_[reg] = uint8_t(data);
  switch (reg) {
    // Two registers hold one period, so reg / 2 is the channel. A pitch change does not retrigger
    // a channel that is already sounding.
    case 0: case 1: case 2: case 3: case 4: case 5:
      UpdateChannelView(reg / 2, false);
      break;
    // The noise period and the enable bits are shared, so the three channels are looked at again.
    case 6: case kEnable:
      for (int c = 0; c < 3; ++c) UpdateChannelView(c, false);
      break;
    case 8: case 9: case 10:
      UpdateChannelView(reg - kLevelA, true);
      break;
    // A shape write restarts the envelope, so the channels whose level has bit 4 set are keyed on
    // again.
    case kEnvShape:
      for (int c = 0; c < 3; ++c)
        if (mirror_[kLevelA + c] & 0x10) UpdateChannelView(c, true);
      break;
    case kPortA:
      if (port_a_write_) port_a_write_(uint8_t(data));
      break;
    case kPortB:
      if (port_b_write_) port_b_write_(uint8_t(data));
      break;
    default:
      break;
  }
}

void ssAY8910::UpdateChannelView(int channel, bool retrigger) {
  ssChannelInfo& info = channels_[channel];
  const int m = mirror_[kEnable] >> channel;
  if ((m & 0x01) && (m & 0x08)) {  // tone and noise off
    info.KeyOff();
    return;
  }
  int v = mirror_[kLevelA + channel] & 0x1F;
  if (!(m & 0x01)) {
    // Registers 0x34 and 0x01 give 256 + 52 = 308. The mask keeps the index within the 4096 notes.
    const int p = (mirror_[2 * channel + 1] & 0x0F) * 256 + mirror_[2 * channel];
    // A tone with period 0 is shown as silent.
    if (p == 0) v = 0;
    info.note = notes_[p];
  } else {
    info.note = uint8_t(67 - (mirror_[6] & 0x1F));  // noise only
  }
  if (v == 0) {
    info.KeyOff();
    return;
  }
  if (!retrigger && info.status != 0) return;  // a sounding channel keeps its key-on
  // Fixed levels reach 15 x 8 = 120; 127 marks a channel that follows the envelope.
  info.SetLevel((v & 0x10) ? 127 : v * 8);
  info.KeyOn();
}

void ssAY8910::SendHardware(int reg, int data) {
  if (direct_device_) direct_device_->SetRegister(reg, data);
  if (stream_enabled_) {
    // The address must go out before the data, because the data write names no register itself.
    stream_->Write(address_code_, reg);
    stream_->Write(data_code_, data);
  }
}

// Muted channels get tone and noise off and a level of 0. The low eight
// bits of the mask go into register 7 (tone bits, and shifted by three the
// noise bits), kept to eight bits.
void ssAY8910::WriteHardware(int data) {
  const int reg = latched_;
  const int m = int(GetMuteMask() & 0xFF);
  int d = data & 0xFF;
  // With mask 2, a value of 0x38 becomes 0x38 | 0x02 | 0x10 = 0x3A. The mirror keeps the unmasked
  // value, so SetMuteMask can rebuild the register later.
  if (reg == kEnable) d = (d | m | (m << 3)) & 0xFF;
  if (reg >= 8 && reg <= 10 && (m & (1 << (reg - 8)))) d = 0;
  SendHardware(reg, d);
}

void ssAY8910::SetMuteMask(uint64_t mask) {
  const uint64_t old = GetMuteMask();
  ssSoundChip::SetMuteMask(mask);
  // The new mask is already stored here, so later writes follow it even when nothing is sent now.
  if (!HasHardwarePath() || IsSilentType() || mask == old) return;
  const int m = int(mask & 0xFF);
  SendHardware(kEnable, (mirror_[kEnable] | m | (m << 3)) & 0xFF);
  // WriteHardware sent 0 for the levels of muted channels, so they are sent again from the mirror;
  // without this an unmuted channel would stay silent until its next level write.
  for (int r = 8; r <= 10; ++r) SendHardware(r, mirror_[r]);
}

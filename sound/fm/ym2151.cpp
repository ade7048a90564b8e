#include "sound/fm/ym2151.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/chip_level.h"
#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

enum Reg : int {
  kKeyOn = 0x08,
  kTimerAHigh = 0x10,
  kTimerALow = 0x11,
  kTimerB = 0x12,
  kTimerControl = 0x14,
  kCtPort = 0x1B,
  kConnection = 0x20,
  kKeyCode = 0x28,
  kKeyFraction = 0x30,
  kTotalLevel = 0x60,
};
constexpr int kCsm = 0x80;
constexpr uint32_t kReferenceClock = 3579545;

// Key-code note (KC bits 0-3) to semitones above C of the octave: the OPM
// skips codes 3, 7, 11 and 15.
constexpr int kSemitone[16] = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12};

}  // namespace

uint8_t ssYM2151::CarrierMask(int connection) {
  switch (connection & 7) {
    case 4: return 0x0C;         // C1, C2
    case 5: case 6: return 0x0E;  // M2, C1, C2
    case 7: return 0x0F;          // all four
    default: return 0x08;         // C2
  }
}

ssYM2151::ssYM2151(int timer_a_id, int timer_b_id, int real_chip, const ssChipSettings& settings)
    : stream_(ssRomeoStream::GetInstance()), settings_(settings) {
  InitTimers(timer_a_id, timer_b_id);
  if (real_chip != 0) {
    real_index_ = real_chip - 1;
    romeo_bound_ = stream_->IsChipPresent(SS_REAL_OPM, real_index_) != 0;
    address_code_ = ssRealPortCode(SS_PORT_OPM_ADDRESS, real_index_);
    data_code_ = ssRealPortCode(SS_PORT_OPM_DATA, real_index_);
  }
}

ssYM2151::~ssYM2151() {
  if (direct_device_) ssReleaseDirectDevice(direct_device_);
  if (romeo_bound_) stream_->CloseChip(SS_REAL_OPM, real_index_);
}

bool ssYM2151::Init(uint32_t clock, int /*output_rate*/) {
  if (!direct_device_) {
    for (int kind : {int(SS_DEV_YM2151), int(SS_DEV_YM2151_ALT)}) {
      if (ssHasDirectDevice(kind, clock)) direct_device_ = ssAcquireDirectDevice(kind, clock);
      if (direct_device_) break;
    }
  }
  if (!direct_device_ && romeo_bound_) {
    if (stream_->SupportsOpmClock(clock)) {
      stream_->SelectOpmClock(clock, real_index_);
      stream_->Reset(SS_REAL_OPM);
    } else {
      romeo_bound_ = false;
    }
  }

  // Timer step: 64 clocks.
  SetTickPeriod(64.0 / clock);

  name_ = "YM2151";
  clock_ = clock;
  const uint8_t hardware = HasRealChip() ? 1 : 0;
  for (int i = 0; i < kChannels; ++i) chip_init_channel(channels_[i], "YM2151", i + 1, "%s Ch%d", 1, hardware);

  // Note of every (octave x 12 + semitone) x 64 + key fraction; semitones run
  // 1-12 from C, so the last 64 entries stand for C of octave 8.
  const double shift = 12.0 * std::log2(double(clock) / kReferenceClock);
  for (int i = 0; i < kNoteTableSize; ++i) {
    double n = std::trunc(57.5 + (i - 3648) / 64.0 + shift);
    if (!(n >= 0)) n = 0;  // also a clock of 0
    notes_[i] = uint8_t(std::min(n, 127.0));
  }
  return true;
}

void ssYM2151::SetVolume(int output, int gain, int level) {
  // Levels come from title options and may be any 32-bit value: the product
  // is formed in 64 bits, then saturated to the mixer's 16-bit level.
  const int64_t scaled = int64_t(level) * GetEngineGain() / 256;
  ssSoundChip::SetVolume(output, gain, ssChipLevel(scaled));
}

ssChannelInfo* ssYM2151::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &channels_[channel] : nullptr;
}

int ssYM2151::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kRegisters, dest, max_len, start);
}

int ssYM2151::RealChipLevel(int tl, bool muted) const {
  if (muted) return 127;
  // The gain is a title option of any 32-bit value.
  const int64_t v = int64_t(tl & 0x7F) + real_chip_gain_;
  if (v < 0 || v > 127) return real_chip_gain_ > 0 ? 127 : 0;
  return int(v);
}

// What a real chip receives for a write: carrier total levels carry the FM
// gain, or 127 while the channel is muted.
int ssYM2151::RealChipValue(int reg, int data) const {
  if (reg >= kTotalLevel && reg < kTotalLevel + 0x20) {
    const int c = reg & 7, op = (reg >> 3) & 3;
    if (CarrierMask(mirror_[kConnection + c]) & (1 << op))
      return RealChipLevel(data, (mute_mask_.load() >> c) & 1);
  }
  return data;
}

void ssYM2151::SendReal(int reg, int data) {
  if (direct_device_) direct_device_->SetRegister(reg, data);
  if (romeo_bound_) {
    stream_->Write(address_code_, reg);
    stream_->Write(data_code_, data);
  }
}

// A connection change turns operators into carriers or modulators: their
// total levels are sent again before the connection itself.
void ssYM2151::ResendRoleChanges(int channel, int old_connection, int new_connection) {
  const uint8_t before = CarrierMask(old_connection), after = CarrierMask(new_connection);
  const bool muted = (GetMuteMask() >> channel) & 1;
  for (int op = 0; op < 4; ++op) {
    const uint8_t bit = uint8_t(1 << op);
    if ((before ^ after) & bit) {
      const int reg = kTotalLevel + 8 * op + channel;
      SendReal(reg, (after & bit) ? RealChipLevel(mirror_[reg], muted) : mirror_[reg]);
    }
  }
}

void ssYM2151::Write(int port, int data) {
  data &= 0xFF;
  if (!(port & 1)) {
    latch_ = uint8_t(data);
    return;
  }
  const int r = latch_;
  const bool real = HasRealChip();
  if (real) {
    if (r >= kConnection && r < kConnection + 8)
      ResendRoleChanges(r & 7, mirror_[r] & 7, data & 7);
    SendReal(r, RealChipValue(r, data));
  }
  mirror_[r] = uint8_t(data);

  switch (r) {
    case kKeyOn: {
      ssChannelInfo& info = channels_[data & 7];
      if (data & 0x78) {
        if ((info.status & 0x7F) == 0) info.KeyOn();
      } else {
        info.KeyOff();
      }
      break;
    }
    case kTimerAHigh:
    case kTimerALow: WriteTimerA(r, data); break;
    case kTimerB: WriteTimerB(data); break;
    case kTimerControl: WriteControl(data); break;
    case kCtPort:
      if (port_write_) port_write_(uint8_t(data), uint8_t(r));
      break;
    default:
      if (r >= kConnection && r < kConnection + 8) {
        // Pan bits 7-6: 00 none, 01 left, 10 right, 11 both.
        static constexpr uint8_t kPan[4] = {0, 1, 19, 10};
        channels_[r & 7].pan = kPan[data >> 6];
        UpdateChannelLevel(r & 7);
      } else if (r >= kKeyCode && r < kKeyFraction + 8) {
        UpdateChannelNote(r & 7);
      } else if (r >= kTotalLevel && r < kTotalLevel + 0x20) {
        UpdateChannelLevel(r & 7);
      }
      break;
  }

  if (!real)
    WriteEngine(r, data);
  else if (r == kTimerControl)
    WriteEngine(r, data & ~kCsm);  // the engine never keys on: only the real chip sounds
  else if (r != kKeyOn)
    WriteEngine(r, data);
}

uint8_t ssYM2151::Read(int port) {
  if (!(port & 1)) return 0;
  if (direct_device_) return uint8_t((direct_device_->GetRegister(port) & 0x80) | (GetStatus() & 3));
  return GetStatus();
}

void ssYM2151::SetMuteMask(uint64_t mask) {
  const uint64_t old = GetMuteMask();
  ssSoundChip::SetMuteMask(mask);
  if (!HasRealChip()) return;
  for (int c = 0; c < kChannels; ++c) {
    if (!(((old ^ mask) >> c) & 1)) continue;
    for (int op = 0; op < 4; ++op) {
      const int reg = kTotalLevel + 8 * op + c;
      SendReal(reg, RealChipValue(reg, mirror_[reg]));
    }
  }
}

// Level: 127 minus the mean total level of the carriers.
void ssYM2151::UpdateChannelLevel(int c) {
  const uint8_t carriers = CarrierMask(mirror_[kConnection + c]);
  int sum = 0;
  for (int op = 0; op < 4; ++op)
    if (carriers & (1 << op)) sum += mirror_[kTotalLevel + 8 * op + c];
  const int level = ~(sum / std::popcount(carriers)) & 0x7F;
  ssChannelInfo& info = channels_[c];
  const uint8_t pan = info.pan;
  info.SetLevels(pan == 19 ? 0 : level, pan == 1 ? 0 : level);
}

void ssYM2151::UpdateChannelNote(int c) {
  const int kc = mirror_[kKeyCode + c], kf = mirror_[kKeyFraction + c];
  const int index = (((kc >> 4) & 7) * 12 + kSemitone[kc & 15]) * 64 + (kf >> 2);
  channels_[c].note = notes_[index];
}

#include "sound/fm/ym2413.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"
#include "sound/chips/chip_levels.h"

namespace {

enum Reg : int {
  kRhythm = 0x0E,    // bit 5 rhythm mode, bits 4-0 BD SD TOM TC HH
  kFnumLow = 0x10,   // F-number bits 0-7
  kFnumHigh = 0x20,  // bit 0 F-number bit 8, bits 1-3 block, 4 key, 5 sustain
  kInstVol = 0x30,   // instrument high nibble, volume low nibble
};
constexpr int kRhythmMode = 0x20;
constexpr int kKeyBit = 0x10;
constexpr int kRhythmChannels = 6;  // channels 6-8 become the rhythm section

// Records of the rhythm voices with their key bits in register 0x0E.
struct RhythmVoice {
  int record;
  uint8_t key;
  const char* name;  // three characters
};
constexpr RhythmVoice kVoices[5] = {
    {ssYM2413::kBD, 0x10, "BD "}, {ssYM2413::kSD, 0x08, "SD "}, {ssYM2413::kTOM, 0x04, "TOM"},
    {ssYM2413::kTC, 0x02, "TC "}, {ssYM2413::kHH, 0x01, "HH "},
};

// Volume registers of the rhythm voices: in rhythm mode 0x36 low nibble is
// the bass drum, 0x37 high the hi-hat and low the snare drum, 0x38 high the
// tom-tom and low the top cymbal.
int rhythm_volume_register(int record) {
  switch (record) {
    case ssYM2413::kBD: return 0x36;
    case ssYM2413::kSD: case ssYM2413::kHH: return 0x37;
    default: return 0x38;
  }
}

// Meter level of a 4-bit attenuation (0 loudest, 15 quietest).
inline int level_of(int nibble) { return (15 - (nibble & 0x0F)) * 8; }

}  // namespace

ssYM2413::ssYM2413() { register_area_size_ = kRegisters; }

ssYM2413::~ssYM2413() {
  if (romeo_bound_) {
    stream_->Reset(SS_REAL_OPLL);
    stream_->CloseChip(SS_REAL_OPLL, 0);
  }
  if (device_) ssReleaseDirectDevice(device_);
}

// ---- initialisation --------------------------------------------------------------

bool ssYM2413::Init(uint32_t clock, int /*output_rate*/, bool second_kind) {
  Reset();
  BindRealChip(clock);
  second_kind_ = second_kind;
  name_ = second_kind ? "YMZ281B" : "YM2413";
  clock_ = clock;
  InitRecords();
  BuildNoteTable(clock);
  SetMuteMask(0);
  return true;
}

// A YM2413 on the stream (module 0) and a direct device can both be bound; a
// second Init keeps what the first one bound.
void ssYM2413::BindRealChip(uint32_t clock) {
  if (!romeo_bound_) {
    stream_ = ssRomeoStream::GetInstance();
    romeo_bound_ = stream_->IsChipPresent(SS_REAL_OPLL, 0) != 0;
    if (romeo_bound_) stream_->Reset(SS_REAL_OPLL);
  }
  if (!device_ && ssHasDirectDevice(SS_DEV_YM2413, clock)) device_ = ssAcquireDirectDevice(SS_DEV_YM2413, clock);
}

void ssYM2413::InitRecords() {
  const char* name = name_.c_str();
  const uint8_t hardware = HasRealChip() ? 1 : 0;
  for (int i = 0; i < kBD; ++i) chip_init_channel(channels_[i], name, i + 1, "%s Ch%d", 1, hardware);
  char label[ssChannelInfo::kNameSize];
  for (const RhythmVoice& v : kVoices) {
    std::snprintf(label, sizeof(label), "%s RHY-%s", name, v.name);
    chip_init_channel_label(channels_[v.record], label, 1, hardware);
  }
}

// Note of the channel frequency F x 2^(block - 1) x clock / 72 / 2^18 Hz.
void ssYM2413::BuildNoteTable(uint32_t clock) {
  for (int block = 0; block < 8; ++block)
    for (int f = 0; f < 512; ++f)
      notes_[block * 512 + f] = note_from_frequency(f * std::ldexp(1.0, block - 1) * clock / 72.0 / 262144.0);
}

// ---- ssSoundChip -------------------------------------------------------------------

ssChannelInfo* ssYM2413::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &channels_[channel] : nullptr;
}

int ssYM2413::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kRegisters, dest, max_len, start);
}

uint32_t ssYM2413::EngineMask(uint64_t chip_mask) {
  uint32_t m = uint32_t(chip_mask & 0x1FF);
  if (chip_mask & (1u << kBD)) m |= kEngineBD;
  if (chip_mask & (1u << kSD)) m |= kEngineSD;
  if (chip_mask & (1u << kTOM)) m |= kEngineTOM;
  if (chip_mask & (1u << kTC)) m |= kEngineTC;
  if (chip_mask & (1u << kHH)) m |= kEngineHH;
  return m;
}

void ssYM2413::SetMuteMask(uint64_t mask) {
  const uint64_t changed = GetMuteMask() ^ mask;
  ssSoundChip::SetMuteMask(mask);
  SetEngineMuteMask(EngineMask(mask));
  if (!HasRealChip() || !changed) return;
  // A changed melody channel gets its instrument and volume and then its
  // key register, which keys it off while muted and on again when unmuted.
  const bool rhythm = mirror_[kRhythm] & kRhythmMode;
  const int melody = rhythm ? kRhythmChannels : kBD;
  for (int c = 0; c < melody; ++c) {
    if (!((changed >> c) & 1)) continue;
    SendReal(kInstVol + c, mirror_[kInstVol + c]);
    SendReal(kFnumHigh + c, mirror_[kFnumHigh + c]);
  }
  if (!rhythm) return;
  bool voices = false;
  bool sent[3] = {};  // 0x36-0x38
  for (const RhythmVoice& v : kVoices) {
    if (!((changed >> v.record) & 1)) continue;
    voices = true;
    const int reg = rhythm_volume_register(v.record);
    if (!sent[reg - 0x36]) SendReal(reg, mirror_[reg]);
    sent[reg - 0x36] = true;
  }
  if (voices) SendReal(kRhythm, mirror_[kRhythm]);
}

// ---- bus -----------------------------------------------------------------------------

uint8_t ssYM2413::RealChipValue(int reg, int data) const {
  reg &= 0xFF;
  if (reg >= kFnumHigh && reg <= kFnumHigh + 8) return uint8_t(IsMuted(reg - kFnumHigh) ? data & ~kKeyBit : data);
  if (reg == kRhythm && (data & kRhythmMode)) {
    for (const RhythmVoice& v : kVoices)
      if (IsMuted(v.record)) data &= ~v.key;
  }
  return uint8_t(data);
}

// The stream takes the fixed YM2413 address and data codes; a direct device
// takes the register and value.
void ssYM2413::SendReal(int reg, int data) {
  const uint8_t v = RealChipValue(reg, data);
  if (romeo_bound_) {
    stream_->Write(SS_PORT_OPLL_ADDRESS, reg);
    stream_->Write(SS_PORT_OPLL_DATA, v);
  }
  if (device_) device_->SetRegister(reg, v);
}

void ssYM2413::Write(int port, int data) {
  data &= 0xFF;
  if (!(port & 1)) {
    latch_ = uint8_t(data);
    return;
  }
  const int reg = latch_;
  mirror_[reg] = uint8_t(data);
  if (HasRealChip()) SendReal(reg, data);
  else WriteEngine(reg, data);
  UpdateView(reg, data);
}

uint8_t ssYM2413::Read(int port) {
  if (device_) device_->ReadChipRegister(port);
  return 0xFF;
}

// ---- channel view ----------------------------------------------------------------

// A key-on shows as a new event only while the record is not already keyed;
// a key-off keeps only the event bit.
void ssYM2413::SetRecordKey(int record, bool on) {
  ssChannelInfo& info = channels_[record];
  if (!on) info.KeyOff();
  else if ((info.status & 0x7F) == 0) info.KeyOn();
}

void ssYM2413::SetRecordLevel(int record, int nibble) { channels_[record].SetLevel(level_of(nibble)); }

void ssYM2413::UpdateNote(int c) {
  channels_[c].note = notes_[(mirror_[kFnumHigh + c] & 0x0F) * 256 + mirror_[kFnumLow + c]];
}

void ssYM2413::UpdateView(int reg, int data) {
  if (reg == kRhythm) {
    if (data & kRhythmMode) {
      for (int c = kRhythmChannels; c < kBD; ++c) channels_[c].KeyOff();
      for (const RhythmVoice& v : kVoices)
        if ((data ^ previous_rhythm_) & v.key) SetRecordKey(v.record, data & v.key);
    } else {
      for (const RhythmVoice& v : kVoices) channels_[v.record].KeyOff();
    }
    previous_rhythm_ = uint8_t(data);
  } else if (reg >= kFnumHigh && reg <= kFnumHigh + 8) {
    const int c = reg - kFnumHigh;
    if (c < kRhythmChannels || !(mirror_[kRhythm] & kRhythmMode)) SetRecordKey(c, data & kKeyBit);
    UpdateNote(c);
  } else if (reg >= kFnumLow && reg <= kFnumLow + 8) {
    UpdateNote(reg - kFnumLow);
  } else if (reg >= kInstVol && reg <= kInstVol + 5) {
    SetRecordLevel(reg - kInstVol, data);
  } else if (reg == kInstVol + 6) {
    SetRecordLevel(6, data);
    SetRecordLevel(kBD, data);
  } else if (reg == kInstVol + 7) {
    SetRecordLevel(7, data);
    SetRecordLevel(kSD, data);
    SetRecordLevel(kHH, data >> 4);
  } else if (reg == kInstVol + 8) {
    SetRecordLevel(8, data);
    SetRecordLevel(kTC, data);
    SetRecordLevel(kTOM, data >> 4);
  }
}

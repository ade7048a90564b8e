#include "sound/fm/opl_chip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "classic/sound/opl.h"
#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"
#include "sound/chips/channel_view.h"

namespace {

// Channel of the operator addressed by the low five bits of a 0x20-0xF5
// register (-1: no operator), and whether it is the channel's carrier.
constexpr int8_t kSlotChannel[32] = {0,  1,  2,  0,  1,  2,  -1, -1, 3,  4,  5,  3,  4,  5,  -1, -1,
                                     6,  7,  8,  6,  7,  8,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
inline bool is_carrier(int low) { return (low & 7) >= 3 && (low & 7) <= 5; }

// Rhythm voice of the operators of channels 6-8 in rhythm mode: BD both
// operators of channel 6, HH and SD the modulator and carrier of channel 7,
// TOM and TC those of channel 8.
int rhythm_record(int low) {
  switch (low) {
    case 0x10: case 0x13: return ssOPLChip::kBD;
    case 0x11: return ssOPLChip::kHH;
    case 0x14: return ssOPLChip::kSD;
    case 0x12: return ssOPLChip::kTOM;
    case 0x15: return ssOPLChip::kTC;
    default: return -1;
  }
}

// Rhythm voices that follow an FM channel's note and level.
struct Followers {
  int n;
  int record[2];
};
Followers followers(int channel) {
  switch (channel) {
    case 6: return {1, {ssOPLChip::kBD, 0}};
    case 7: return {2, {ssOPLChip::kSD, ssOPLChip::kHH}};
    case 8: return {2, {ssOPLChip::kTOM, ssOPLChip::kTC}};
    default: return {0, {0, 0}};
  }
}

// Level registers re-sent to a real chip when a mute bit changes: FM
// channels 1-9, then BD, SD, TOM, TC, HH.
struct Resend {
  int n;
  uint8_t reg[2];
};
constexpr Resend kResend[14] = {
    {2, {0x40, 0x43}}, {2, {0x41, 0x44}}, {2, {0x42, 0x45}}, {2, {0x48, 0x4B}}, {2, {0x49, 0x4C}},
    {2, {0x4A, 0x4D}}, {2, {0x50, 0x53}}, {2, {0x51, 0x54}}, {2, {0x52, 0x55}}, {2, {0x50, 0x53}},
    {1, {0x54, 0}},    {1, {0x52, 0}},    {1, {0x55, 0}},    {1, {0x51, 0}},
};

// Rhythm key bits of register 0xBD by voice record.
constexpr uint8_t kRhythmKey[5] = {0x10, 0x08, 0x04, 0x02, 0x01};  // BD, SD, TOM, TC, HH
constexpr const char* kRhythmName[5] = {"BD", "SD", "TOM", "TC", "HH"};

constexpr int kRhythmMode = 0x20;
constexpr int kKeyOn = 0x20;

// What a real chip may receive: the timer registers never.
inline int real_chip_mask(int reg) { return (reg >= 0x02 && reg <= 0x04) ? 0 : 0xFF; }

}  // namespace

ssOPLChip::ssOPLChip(const Model& model, int timer_a_id, int timer_b_id, uint16_t side)
    : model_(model),
      channel_count_(model.channel_count),
      side_(ssOutputFormat(side)),
      timer_a_(std::make_unique<ssTimer>(timer_a_id)),
      timer_b_(std::make_unique<ssTimer>(timer_b_id)) {
  register_area_size_ = kRegisters;
  for (auto [t, period] : {std::pair{timer_a_.get(), kInitialPeriodA}, std::pair{timer_b_.get(), kInitialPeriodB}}) {
    t->period = period;
    t->due = t->current + period;
    t->enabled = true;
  }
}

ssOPLChip::~ssOPLChip() {
  timer_a_.reset();
  timer_b_.reset();
  if (stream_bound_) {
    stream_->Reset(SS_REAL_OPL3);
    if (model_.close_stream_chip) stream_->CloseChip(SS_REAL_OPL3, stream_index_);
  }
  if (core_) opl_destroy(core_);
  if (device_) ssReleaseDirectDevice(device_);
}

uint16_t ssOPLChip::NormaliseSide(int side) {
  if (side == 4 || side == SS_OUTPUT_MONO32_LEFT) return SS_OUTPUT_MONO32_LEFT;
  if (side == 8 || side == SS_OUTPUT_MONO32_RIGHT) return SS_OUTPUT_MONO32_RIGHT;
  return SS_OUTPUT_MONO32;
}

// ---- initialisation --------------------------------------------------------------

bool ssOPLChip::InitChip(uint32_t clock, int stream_module, const DeviceChoice* devices, int device_count,
                         uint8_t* adpcm_memory, uint32_t adpcm_size) {
  const int rate = ssSoundTask::GetInstance().GetSettings().effective_sampling_rate();
  clock_ = clock;
  name_ = model_.name;

  // The stream's OPL modules run at four times the chip clock.
  if (!stream_bound_) stream_ = ssRomeoStream::GetInstance();
  if (!stream_bound_ && stream_module >= 0 && stream_->IsChipPresent(SS_REAL_OPL3, stream_module)) {
    stream_bound_ = true;
    stream_index_ = stream_module;
    stream_->SelectOplClock(4 * clock, stream_module);
    stream_->Reset(SS_REAL_OPL3);
    address_code_ = ssRealPortCode(SS_PORT_OPL_ADDRESS0, stream_module);
    data_code_ = ssRealPortCode(SS_PORT_OPL_DATA0, stream_module);
  }

  for (int i = 0; !device_ && i < device_count; ++i) {
    const uint32_t c = clock * devices[i].clock_multiplier;
    if (!ssHasDirectDevice(devices[i].kind, c)) continue;
    device_ = ssAcquireDirectDevice(devices[i].kind, c);
    // An OPL3 plays the family in its OPL2-compatible mode.
    if (device_ && devices[i].kind == SS_DEV_YMF262) device_->SetRegister(0x105, 0);
  }

  if (!core_) {
    if (model_.core_type & OPL_TYPE_ADPCM) core_ = y8950_init(clock, uint32_t(rate));
    else if (model_.core_type & OPL_TYPE_WAVESEL) core_ = ym3812_init(clock, uint32_t(rate));
    else core_ = ym3526_init(clock, uint32_t(rate));
  }
  if (core_) {
    opl_reset(core_);
    if (model_.core_type & OPL_TYPE_ADPCM) y8950_set_delta_t_memory(core_, adpcm_memory, adpcm_size);
    opl_set_timer_handler(core_, &ssOPLChip::OnCoreTimer, this);
    opl_set_irq_handler(core_, &ssOPLChip::OnCoreIrq, this);
  }

  InitRecords();
  BuildNoteTable(clock);
  SetMuteMask(0);
  return core_ != nullptr;
}

void ssOPLChip::InitRecords() {
  const uint8_t hardware = HasRealChip() ? 1 : 0;
  char label[ssChannelInfo::kNameSize];
  for (int i = 0; i < channel_count_; ++i) {
    ssChannelInfo& info = channels_[i];
    if (i < 9) {
      chip_init_channel(info, model_.name, i + 1, "%s Ch%d", 1, hardware);
    } else if (i < kADPCM) {
      std::snprintf(label, sizeof(label), "%s RHY-%s", model_.name, kRhythmName[i - kBD]);
      chip_init_channel_label(info, label, 1, hardware);
    } else {
      // The ADPCM channel plays on real hardware only through a direct device.
      std::snprintf(label, sizeof(label), "%s ADPCM", model_.name);
      chip_init_channel_label(info, label, 1, device_ ? 1 : 0);
    }
    chip_set_pan_bits(info, side_ != SS_OUTPUT_MONO32_RIGHT, side_ != SS_OUTPUT_MONO32_LEFT);
    if (i >= kBD && i < kADPCM) info.levels[0] = info.levels[1] = 127;
  }
}

// Note of the channel frequency clock / 72 x F x 2^(block - 1) / 2^19 Hz,
// 57 = 440 Hz.
void ssOPLChip::BuildNoteTable(uint32_t clock) {
  for (int block = 0; block < 8; ++block)
    for (int f = 0; f < 1024; ++f) {
      const double hz = double(clock) * f / 72.0 * std::pow(2.0, block - 1) / 524288.0;
      double note = 0;
      if (f > 0 && hz > 0) note = std::trunc(12.0 * std::log2(hz / 440.0) + 57.0 + 0.5);
      notes_[block * 1024 + f] = uint8_t(std::clamp(note, 0.0, 127.0));
    }
}

// ---- ssSoundChip -------------------------------------------------------------------

ssChannelInfo* ssOPLChip::GetChannelInfo(int channel) {
  return channel >= 0 && channel < channel_count_ ? &channels_[channel] : nullptr;
}

int ssOPLChip::DumpRegisters(uint8_t* dest, int max_len, int start) {
  if (!dest || max_len <= 0 || start < 0 || start >= kRegisters) return 0;
  const int n = std::min(max_len, kRegisters - start);
  std::memcpy(dest, mirror_ + start, size_t(n));
  return n;
}

void ssOPLChip::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count == 0 || !outputs[0] || frames == 0) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  if (!core_) {
    std::fill(out, out + frames, 0);
    return;
  }
  if (model_.core_type & OPL_TYPE_ADPCM) y8950_update(core_, out, int(frames));
  else ym3526_update(core_, out, int(frames));
}

void ssOPLChip::SetMuteMask(uint64_t mask) {
  const uint64_t old = GetMuteMask();
  ssSoundChip::SetMuteMask(mask);
  if (core_) opl_set_mute_mask(core_, uint32_t(mask));
  if (!HasRealChip()) return;
  // Key-on registers are not re-sent: a muted voice falls silent through its levels.
  for (int bit = 0; bit < 14; ++bit) {
    if (!(((old ^ mask) >> bit) & 1)) continue;
    for (int k = 0; k < kResend[bit].n; ++k) {
      const int reg = kResend[bit].reg[k];
      SendReal(reg, MaskForRealChip(reg, mirror_[reg]));
    }
  }
}

// ---- bus -----------------------------------------------------------------------------

uint8_t ssOPLChip::Read(int port) {
  const bool adpcm = (model_.core_type & OPL_TYPE_ADPCM) != 0;
  if (!core_) return (port & 1) ? 0xFF : (adpcm ? 0x00 : 0x06);
  return adpcm ? y8950_read(core_, port) : ym3526_read(core_, port);
}

void ssOPLChip::WriteCore(int port, int data) {
  if (core_) opl_write(core_, port, data);
}

void ssOPLChip::SendStream(int reg, int value) {
  if (!stream_bound_) return;
  stream_->Write(address_code_, reg);
  stream_->Write(data_code_, value);
}

void ssOPLChip::SendDevice(int reg, int value) {
  if (device_) device_->SetRegister(reg, value);
}

void ssOPLChip::SendReal(int reg, int value) {
  SendStream(reg, value);
  SendDevice(reg, value);
}

bool ssOPLChip::LatchWrite(int port, int data) {
  if (!(port & 1)) {
    latch_ = uint8_t(data);
    WriteCore(port, data);
    return false;
  }
  mirror_[latch_] = uint8_t(data);
  return true;
}

void ssOPLChip::Write(int port, int data) {
  data &= 0xFF;
  if (!LatchWrite(port, data)) return;
  const int reg = latch_;
  if (!HasRealChip()) {
    WriteCore(port, data);
  } else {
    if (const int m = real_chip_mask(reg)) SendReal(reg, MaskForRealChip(reg, data) & m);
    if (const int c = CoreMaskWithRealChip(reg)) WriteCore(port, data & c);
  }
  UpdateView(reg, data);
}

// The core never keys a channel or a rhythm voice: only the real chip sounds.
int ssOPLChip::CoreMaskWithRealChip(int reg) {
  if (reg >= 0xB0 && reg <= 0xB8) return 0;
  return reg == 0xBD ? 0xC0 : 0xFF;
}

uint8_t ssOPLChip::MaskForRealChip(int reg, int data) const {
  reg &= 0xFF;
  if (reg >= 0xB0 && reg <= 0xB8) return uint8_t(IsMuted(reg - 0xB0) ? data & ~kKeyOn : data);
  if (reg == 0xBD) {
    if (!(data & kRhythmMode)) return uint8_t(data);
    for (int v = 0; v < 5; ++v)
      if (IsMuted(kBD + v)) data &= ~kRhythmKey[v];
    return uint8_t(data);
  }
  if (reg >= 0x40 && reg <= 0x5F) {
    const int low = reg & 0x1F;
    int bit = kSlotChannel[low];
    if (bit < 0) return uint8_t(data);
    if (bit > 5 && (mirror_[0xBD] & kRhythmMode)) bit = rhythm_record(low);
    return uint8_t(IsMuted(bit) ? 0x3F : data);
  }
  if (reg == 0x12 && (model_.core_type & OPL_TYPE_ADPCM) && IsMuted(kADPCM)) return 0;
  return uint8_t(data);
}

// ---- channel view ----------------------------------------------------------------

// A key-on shows as a new event only while the record is not already keyed;
// a key-off keeps only the event bit.
void ssOPLChip::SetRecordKey(int record, bool on) {
  ssChannelInfo& info = channels_[record];
  if (!on) info.KeyOff();
  else if ((info.status & 0x7F) == 0) info.KeyOn();
}

void ssOPLChip::UpdateView(int reg, int data) {
  if (reg >= 0xB0 && reg <= 0xB8) {
    const int c = reg - 0xB0;
    const uint8_t note = notes_[((data << 8) + mirror_[0xA0 + c]) & 0x1FFF];
    channels_[c].note = note;
    const Followers f = followers(c);
    for (int k = 0; k < f.n; ++k) channels_[f.record[k]].note = note;
    SetRecordKey(c, data & kKeyOn);
  } else if (reg >= 0x40 && reg <= 0x55) {
    const int low = reg & 0x1F;
    if (kSlotChannel[low] < 0 || !is_carrier(low)) return;  // modulators leave the view alone
    const int c = kSlotChannel[low];
    const int level = 127 - 2 * (data & 0x3F);
    channels_[c].SetLevel(level);
    const Followers f = followers(c);
    for (int k = 0; k < f.n; ++k) channels_[f.record[k]].SetLevel(level);
  } else if (reg == 0xBD && (data & kRhythmMode)) {
    for (int c = 6; c < 9; ++c) channels_[c].KeyOff();
    for (int v = 0; v < 5; ++v) SetRecordKey(kBD + v, data & kRhythmKey[v]);
  }
}

// ---- timers and interrupt ------------------------------------------------------------

void ssOPLChip::SetIrqTarget(ssSoundDriver* driver, int id) {
  irq_target_ = driver;
  irq_id_ = id;
}

int ssOPLChip::OnTimerA() { return core_ ? opl_timer_over(core_, 0) : 0; }
int ssOPLChip::OnTimerB() { return core_ ? opl_timer_over(core_, 1) : 0; }

// A period starts the timer from the scheduler's present time; 0 stops it.
void ssOPLChip::OnCoreTimer(void* p, int timer, double period) {
  auto* self = static_cast<ssOPLChip*>(p);
  ssTimer* t = (timer & 1) ? self->timer_b_.get() : self->timer_a_.get();
  if (!t) return;
  if (period != 0.0) {
    t->enabled = true;
    t->period = period;
    t->due = t->current + period;
  } else {
    t->enabled = false;
  }
}

void ssOPLChip::OnCoreIrq(void* p, int state) {
  auto* self = static_cast<ssOPLChip*>(p);
  if (state == 0 && self->irq_target_) self->irq_target_->OnTimer(self->irq_id_);
}

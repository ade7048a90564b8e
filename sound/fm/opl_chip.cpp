/*
 * Turns register writes into sound from an emulation core, a real chip, or both, and keeps a
 * channel display in step. InitChip binds the hardware and makes the core, and the channel records
 * are filled after that because they show what was bound. A write passes through LatchWrite, which
 * stores the unmasked byte in mirror_; it is then masked separately for hardware and core, and
 * UpdateView gets the unmasked value. Because the mirror ignores muting, SetMuteMask can later
 * restore levels from it. Timer and interrupt callbacks from the core end in timers_.
 */
#include "sound/fm/opl_chip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "classic/sound/opl.h"
#include "drivers/base/sound_driver.h"
#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

// Record of rhythm voice v.
inline int rhythm_record(int v) { return ssOPLChip::kBD + v; }

// What a real chip may receive: the timer registers never.
inline int real_chip_mask(int reg) { return (reg >= 0x02 && reg <= 0x04) ? 0 : 0xFF; }

}  // namespace

ssOPLChip::ssOPLChip(const Model& model, int timer_a_id, int timer_b_id, uint16_t side)
    : model_(model),
      channel_count_(model.channel_count),
      side_(ssOutputFormat(side)),
      timers_(timer_a_id, timer_b_id) {
  register_area_size_ = kRegisters;
}

// The timers go first, so nothing can expire into a core that is being destroyed. The stream comes
// from GetInstance and is only reset and optionally closed here, while the core and the direct
// device are given back by this object.
ssOPLChip::~ssOPLChip() {
  timers_.Release();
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

bool ssOPLChip::InitChip(uint32_t clock, int output_rate, int stream_module, const DeviceChoice* devices,
                         int device_count, uint8_t* adpcm_memory, uint32_t adpcm_size) {
  clock_ = clock;
  name_ = model_.name;

  // The stream's OPL modules run at four times the chip clock.
  if (!stream_bound_) stream_ = ssRomeoStream::GetInstance();
  // Binding happens once. A later InitChip keeps the module already bound, along with its port
  // codes, and skips this block.
  if (!stream_bound_ && stream_module >= 0 && stream_->IsChipPresent(SS_REAL_OPL3, stream_module)) {
    stream_bound_ = true;
    stream_index_ = stream_module;
    stream_->SelectOplClock(4 * clock, stream_module);
    stream_->Reset(SS_REAL_OPL3);
    address_code_ = ssRealPortCode(SS_PORT_OPL_ADDRESS0, stream_module);
    data_code_ = ssRealPortCode(SS_PORT_OPL_DATA0, stream_module);
  }

  // The list is in order of preference and the search ends at the first device acquired. An entry
  // that is present but cannot be acquired falls through to the next one. With a clock of 3000000
  // and a multiplier of 4, the device is asked for at 12000000.
  for (int i = 0; !device_ && i < device_count; ++i) {
    const uint32_t c = clock * devices[i].clock_multiplier;
    if (!ssHasDirectDevice(devices[i].kind, c)) continue;
    device_ = ssAcquireDirectDevice(devices[i].kind, c);
    // An OPL3 plays the family in its OPL2-compatible mode.
    if (device_ && devices[i].kind == SS_DEV_YMF262) device_->SetRegister(0x105, 0);
  }

  // The ADPCM bit is tested first, so it decides the core even if the wave-select bit is set too.
  // A core from an earlier call is kept and only reset below.
  if (!core_) {
    if (model_.core_type & OPL_TYPE_ADPCM) core_ = y8950_init(clock, uint32_t(output_rate));
    else if (model_.core_type & OPL_TYPE_WAVESEL) core_ = ym3812_init(clock, uint32_t(output_rate));
    else core_ = ym3526_init(clock, uint32_t(output_rate));
  }
  if (core_) {
    opl_reset(core_);
    if (model_.core_type & OPL_TYPE_ADPCM) y8950_set_delta_t_memory(core_, adpcm_memory, adpcm_size);
    // Both handlers receive this object as their context pointer, so it must stay at the same
    // address for as long as the core lives.
    opl_set_timer_handler(core_, &ssOPLChip::OnCoreTimer, this);
    opl_set_irq_handler(core_, &ssOPLChip::OnCoreIrq, this);
  }

  // Needs stream_bound_ and device_ to be settled, since the records note whether a channel plays
  // on hardware.
  InitRecords();
  // The family produces one sample per 72 master clocks, hence the divider.
  opl_build_note_table(notes_, clock, 72.0);
  SetMuteMask(0);
  // The records and the note table are filled even when this returns false, so the channel view
  // still works without a core.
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
      std::snprintf(label, sizeof(label), "%s RHY-%s", model_.name, kOplRhythmName[i - kBD]);
      chip_init_channel_label(info, label, 1, hardware);
    } else {
      // The ADPCM channel plays on real hardware only through a direct device.
      std::snprintf(label, sizeof(label), "%s ADPCM", model_.name);
      chip_init_channel_label(info, label, 1, device_ ? 1 : 0);
    }
    // A one-sided output clears the opposite pan bit; the two-sided format sets both.
    chip_set_pan_bits(info, side_ != SS_OUTPUT_MONO32_RIGHT, side_ != SS_OUTPUT_MONO32_LEFT);
    // 127 is also what UpdateView computes for a carrier level register of 0, so the drums show
    // full level until a level write arrives.
    if (i >= kBD && i < kADPCM) info.levels[0] = info.levels[1] = 127;
  }
}

// ---- ssSoundChip -------------------------------------------------------------------

ssChannelInfo* ssOPLChip::GetChannelInfo(int channel) {
  return channel >= 0 && channel < channel_count_ ? &channels_[channel] : nullptr;
}

int ssOPLChip::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kRegisters, dest, max_len, start);
}

void ssOPLChip::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count == 0 || !outputs[0] || frames == 0) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  if (!core_) {
    std::fill(out, out + frames, 0);
    return;
  }
  // The YM3812 core is rendered through the YM3526 call as well; only the core with ADPCM has its
  // own.
  if (model_.core_type & OPL_TYPE_ADPCM) y8950_update(core_, out, int(frames));
  else ym3526_update(core_, out, int(frames));
}

void ssOPLChip::SetMuteMask(uint64_t mask) {
  // The old mask must be read before the base class replaces it, because the loop below works on
  // the difference. The new mask must be in place before that loop, since MaskForRealChip looks at
  // it.
  const uint64_t old = GetMuteMask();
  ssSoundChip::SetMuteMask(mask);
  if (core_) opl_set_mute_mask(core_, uint32_t(mask));
  if (!HasRealChip()) return;
  // Key-on registers are not re-sent: a muted voice falls silent through its levels.
  for (int bit = 0; bit < 14; ++bit) {
    // Only changed bits cost hardware writes. Going from mask 0 to 0x200 changes bit 9, the bass
    // drum, and re-sends 0x50 and 0x53. MaskForRealChip then decides whether they are silenced, as
    // in melodic mode those two registers answer to channel 6 instead.
    if (!(((old ^ mask) >> bit) & 1)) continue;
    const OplLevelRegs levels = bit < kBD ? opl_channel_levels(bit) : opl_rhythm_levels(bit - kBD);
    for (int k = 0; k < levels.n; ++k) SendReal(levels.reg[k], MaskForRealChip(levels.reg[k], mirror_[levels.reg[k]]));
  }
}

// ---- bus -----------------------------------------------------------------------------

uint8_t ssOPLChip::Read(int port) {
  const bool adpcm = (model_.core_type & OPL_TYPE_ADPCM) != 0;
  // Without a core the even port reads as a constant with bits 5 to 7 clear, so a driver polling
  // it sees no timer flag and no interrupt.
  if (!core_) return (port & 1) ? 0xFF : (adpcm ? 0x00 : 0x06);
  return adpcm ? y8950_read(core_, port) : ym3526_read(core_, port);
}

void ssOPLChip::WriteCore(int port, int data) {
  if (core_) opl_write(core_, port, data);
}

void ssOPLChip::SendStream(int reg, int value) {
  if (!stream_bound_) return;
  // The address has to precede the data, because the chip applies a data byte to the register
  // selected last.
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
  // The 8-bit latch cannot index past the 256 mirror entries. The core has not seen this byte yet;
  // the caller decides how much of it to pass on.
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
    // A mask of 0 means no write at all, not a write of 0. With channel 1 muted, 0x31 written to
    // 0xB0 reaches the hardware as 0x11, the core gets nothing, and the view still shows the
    // key-on.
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
  if (reg >= 0xB0 && reg <= 0xB8) return uint8_t(IsMuted(reg - 0xB0) ? data & ~kOplKeyOn : data);
  if (reg == 0xBD) {
    // Outside rhythm mode the low five bits play no drum, so they pass unchanged.
    if (!(data & kOplRhythmMode)) return uint8_t(data);
    for (int v = 0; v < kOplRhythmVoices; ++v)
      if (IsMuted(kBD + v)) data &= ~kOplRhythmKey[v];
    return uint8_t(data);
  }
  if (reg >= 0x40 && reg <= 0x5F) {
    const int low = reg & 0x1F;
    int bit = kOplSlotChannel[low];
    if (bit < 0) return uint8_t(data);
    // In rhythm mode the operators of channels 6-8 obey the drums' mute bits. Register 0x51 has
    // low bits 0x11, which the table gives to channel 7; the voice is HH, so mute bit 13 decides.
    // Slots 0x10-0x15 each have a voice, so the -1 result cannot occur here.
    if (bit > 5 && (mirror_[0xBD] & kOplRhythmMode)) bit = rhythm_record(opl_rhythm_voice(low));
    return uint8_t(IsMuted(bit) ? 0x3F : data);
  }
  if (reg == 0x12 && (model_.core_type & OPL_TYPE_ADPCM) && IsMuted(kADPCM)) return 0;
  return uint8_t(data);
}

// ---- channel view ----------------------------------------------------------------

void ssOPLChip::UpdateView(int reg, int data) {
  if (reg >= 0xB0 && reg <= 0xB8) {
    const int c = reg - 0xB0;
    // The mask drops the key-on bit and keeps three block bits and ten F-number bits. With 0x32 in
    // 0xB0 and 0x44 in 0xA0, 0x3244 becomes 0x1244: block 4, F-number 580. The low byte comes from
    // the mirror, so a write to 0xA0-0xA8 shows only at the next write here.
    const uint8_t note = notes_[((data << 8) + mirror_[0xA0 + c]) & 0x1FFF];
    channels_[c].note = note;
    const OplFollowers f = opl_followers(c);
    for (int k = 0; k < f.n; ++k) channels_[rhythm_record(f.voice[k])].note = note;
    opl_set_record_key(channels_[c], data & kOplKeyOn);
  } else if (reg >= 0x40 && reg <= 0x55) {
    const int low = reg & 0x1F;
    if (kOplSlotChannel[low] < 0 || !opl_is_carrier(low)) return;  // modulators leave the view alone
    const int c = kOplSlotChannel[low];
    // The top two bits are key scaling and are ignored. The six level bits are an attenuation: 0
    // gives 127, 10 gives 107 and 63 gives 1.
    const int level = 127 - 2 * (data & 0x3F);
    channels_[c].SetLevel(level);
    const OplFollowers f = opl_followers(c);
    for (int k = 0; k < f.n; ++k) channels_[rhythm_record(f.voice[k])].SetLevel(level);
  } else if (reg == 0xBD && (data & kOplRhythmMode)) {
    // Rhythm mode takes over the operators of these three channels, so their own records are
    // released before the drum keys are shown.
    for (int c = 6; c < 9; ++c) channels_[c].KeyOff();
    for (int v = 0; v < kOplRhythmVoices; ++v) opl_set_record_key(channels_[kBD + v], data & kOplRhythmKey[v]);
  }
}

// ---- timers and interrupt ------------------------------------------------------------

void ssOPLChip::SetIrqTarget(ssSoundDriver* driver, int id) { timers_.SetIrqTarget(driver, id); }

int ssOPLChip::OnTimerA() { return core_ ? opl_timer_over(core_, 0) : 0; }
int ssOPLChip::OnTimerB() { return core_ ? opl_timer_over(core_, 1) : 0; }

// The core numbers its timers 0 and 1, which Arm maps to A and B by the lowest bit.
void ssOPLChip::OnCoreTimer(void* p, int timer, double period) { static_cast<ssOPLChip*>(p)->timers_.Arm(timer, period); }

void ssOPLChip::OnCoreIrq(void* p, int state) { static_cast<ssOPLChip*>(p)->timers_.OnIrq(state); }

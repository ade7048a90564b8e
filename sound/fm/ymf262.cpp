/*
 * Turns port writes into OPL3 sound: Write works out the register from latch and bank, stores the
 * value in the mirror, passes it to the real chip, the core or both, and then updates the channel
 * view. Init has to come first because it makes the core; without one, reads and timer expiries
 * return 0 and Render writes zeros. The core asks for its timers through a callback, and their
 * expiries come back to it through OnTimerA and OnTimerB. Once real hardware is bound, the core no
 * longer receives key-ons, and mute changes are sent out as new levels.
 */
#include "sound/fm/ymf262.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "classic/sound/ymf262.h"
#include "hwout/direct_device.h"
#include "hwout/scheduled_stream.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/register_image.h"

namespace {

constexpr int kStreamModule = 0;  // the OPL3 module of the stream
constexpr unsigned kRenderBlock = 256;  // frames per core call

const char* model_name(int model) {
  switch (model) {
    case ssYMF262::kModelYMF278B: return "YMF278B";
    case ssYMF262::kModelYMF297: return "YMF297";
    default: return "YMF262";
  }
}

// Registers a real chip receives: all but the timer registers (bank 0
// 0x01-0x04, bank 1 0x101-0x103; 0x104 is the four-operator register).
inline bool sent_to_real_chip(int bank, int latch) {
  if (bank == 0) return latch < 0x01 || latch > 0x04;
  return latch < 0x01 || latch > 0x03;
}

// What the core receives of a register while real hardware plays (0: not
// written): no key-on registers, of 0xBD only the LFO depths.
inline int core_mask_with_real_chip(int latch) {
  // Only the latch is tested, so both banks are treated alike. The result is a bit mask: 0xE0
  // written to 0xBD reaches the core as 0xC0.
  if (latch >= 0xB0 && latch <= 0xB8) return 0;
  return latch == 0xBD ? 0xC0 : 0xFF;
}

}  // namespace

ssYMF262::ssYMF262(int timer_a_id, int timer_b_id, int model) : model_(model), timers_(timer_a_id, timer_b_id) {
  register_area_size_ = kRegisters;
  name_ = model_name(model);
}

ssYMF262::~ssYMF262() {
  // The timers go first, so that no expiry is left to reach a core that is already freed. The
  // stream is a shared instance: only this chip's module is closed.
  timers_.Release();
  if (stream_bound_) {
    stream_->Reset(SS_REAL_OPL3);
    stream_->CloseChip(SS_REAL_OPL3, kStreamModule);
  }
  if (core_) ymf262_shutdown(core_);
  if (device_) ssReleaseDirectDevice(device_);
}

// ---- set-up ----------------------------------------------------------------------------

void ssYMF262::BindRealChip(uint32_t clock) {
  // A second Init keeps what is bound and looks again only for what was not found. Stream and
  // device are independent, and both may be bound at once.
  if (!stream_bound_) {
    stream_ = ssRomeoStream::GetInstance();
    if (stream_->IsChipPresent(SS_REAL_OPL3, kStreamModule)) {
      stream_bound_ = true;
      stream_->OpenChip(SS_REAL_OPL3, kStreamModule);
      stream_->SelectOplClock(clock, kStreamModule);
      stream_->Reset(SS_REAL_OPL3);
    }
  }
  if (!device_ && ssHasDirectDevice(SS_DEV_YMF262, clock)) device_ = ssAcquireDirectDevice(SS_DEV_YMF262, clock);
}

// Registers 0x06-0x1F of both banks to 0, reached in OPL3 mode; then back
// to OPL2 mode.
void ssYMF262::ClearControlRegisters() {
  // Writes straight to the core, past Write, so the mirror, the view and the real chip see none of
  // this.
  auto write = [this](int reg, int value) {
    ymf262_write(core_, (reg & 0x100) ? 2 : 0, reg & 0xFF);
    ymf262_write(core_, (reg & 0x100) ? 3 : 1, value);
  };
  // With OPL3 mode off the bank 1 writes would land in bank 0, so the mode goes on before the
  // loop.
  write(0x105, 1);
  for (int r = 0x06; r <= 0x1F; ++r) {
    write(r, 0);
    write(0x100 + r, 0);
  }
  write(0x105, 0);
}

bool ssYMF262::Init(uint32_t clock, int output_rate) {
  clock_ = clock;
  name_ = model_name(model_);
  BindRealChip(clock);
  if (!core_) {
    core_ = ymf262_init(int32_t(clock), output_rate);
    if (!core_) return false;
  }
  ymf262_reset(core_);
  ymf262_set_timer_handler(core_, &ssYMF262::OnCoreTimer, this);
  ymf262_set_irq_handler(core_, &ssYMF262::OnCoreIrq, this);
  ClearControlRegisters();
  // The core is back in OPL2 mode with its pairs parted; so is the view.
  opl3_mode_ = 0;
  std::fill(std::begin(four_op_), std::end(four_op_), uint8_t(0));
  InitRecords();
  // An OPL3 makes one sample every 288 clocks, about 49716 Hz at 14.31818 MHz; the table's notes
  // depend on that rate.
  opl_build_note_table(notes_, clock, 288.0);
  // Comes last, when core and hardware are both in place to take the mask.
  SetMuteMask(0);
  return true;
}

void ssYMF262::InitRecords() {
  // Valid only after BindRealChip, which Init calls earlier.
  const uint8_t hardware = HasRealChip() ? 1 : 0;
  const char* name = name_.c_str();
  char label[ssChannelInfo::kNameSize];
  for (int i = 0; i < kRecords; ++i) {
    if (i < kBD) {
      chip_init_channel(channels_[i], name, i + 1, "%s Ch%d", 1, hardware);
    } else {
      std::snprintf(label, sizeof(label), "%s RHY-%s", name, kOplRhythmName[i - kBD]);
      chip_init_channel_label(channels_[i], label, 1, hardware);
    }
    carrier_level_[i] = 0;
  }
}

// ---- bus ---------------------------------------------------------------------------------

void ssYMF262::SendReal(int reg, int value) {
  // The bank stays 0 or 0x100, so bank + latch is the full register number the device takes; the
  // stream needs an address write and then a data write on the bank's own ports.
  const int bank = reg & 0x100;
  const int latch = reg & 0xFF;
  if (stream_bound_) {
    stream_->Write(ssRealPortCode(bank ? SS_PORT_OPL3_ADDRESS1 : SS_PORT_OPL_ADDRESS0, kStreamModule), latch);
    stream_->Write(ssRealPortCode(bank ? SS_PORT_OPL3_DATA1 : SS_PORT_OPL_DATA0, kStreamModule), value);
  }
  if (device_) device_->SetRegister(bank + latch, value);
}

void ssYMF262::Write(int port, int data) {
  data &= 0xFF;
  if (!(port & 1)) {
    latch_ = uint16_t(data);
    bank_ = (port & 2) ? 0x100 : 0;
    // The latch goes to the core even when real hardware plays, because the masked data writes
    // below still depend on it.
    if (core_) ymf262_write(core_, port, data);
    return;
  }
  // The NEW bit stays in bank 1 (as the core takes it); other writes after a
  // port-2 latch land in bank 0 while OPL3 mode is off.
  const bool new_register = latch_ == 0x05 && bank_ == 0x100;
  // The new mode counts from this write on. In the other branch bank_ itself is cleared, so with
  // the mode off a port 2 latch of 0x20 gives register 0x020, and further data writes stay in bank
  // 0 until the next latch.
  if (new_register) opl3_mode_ = uint8_t(data & 1);
  else if (!opl3_mode_) bank_ = 0;
  const int reg = bank_ + latch_;
  // Holds the value as the driver wrote it, before any masking for muting or the real chip.
  mirror_[reg] = uint8_t(data);

  if (HasRealChip()) {
    // Timer registers stay with the core, which runs the timers; the real chip gets the rest with
    // muted parts altered.
    if (sent_to_real_chip(bank_, latch_)) SendReal(reg, MaskForRealChip(reg, data));
    // A mask of 0 means no write at all, not a write of 0, so the core's key-on registers keep
    // their contents.
    if (const int m = core_mask_with_real_chip(latch_); m && core_) ymf262_write(core_, port, data & m);
  } else if (core_) {
    ymf262_write(core_, port, data);
  }
  UpdateView(reg, data);
}

uint8_t ssYMF262::Read(int port) { return core_ ? ymf262_read(core_, port) : 0; }

// ---- ssSoundChip ---------------------------------------------------------------------------

ssChannelInfo* ssYMF262::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kRecords ? &channels_[channel] : nullptr;
}

int ssYMF262::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kRegisters, dest, max_len, start);
}

void ssYMF262::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count == 0 || !outputs[0] || frames == 0) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  if (!core_) {
    std::fill(out, out + 2 * size_t(frames), 0);
    return;
  }
  // The core fills four outputs, so C and D need buffers too although they are not copied. Fixed
  // blocks bound the stack use: 600 frames run as 256, 256 and 88.
  int32_t a[kRenderBlock], b[kRenderBlock], c[kRenderBlock], d[kRenderBlock];
  int32_t* buffers[4] = {a, b, c, d};
  for (unsigned done = 0; done < frames;) {
    const unsigned n = std::min(frames - done, kRenderBlock);
    ymf262_update(core_, buffers, int(n));
    for (unsigned i = 0; i < n; ++i) {
      out[2 * (done + i)] = a[i];
      out[2 * (done + i) + 1] = b[i];
    }
    done += n;
  }
}

void ssYMF262::SetMuteMask(uint64_t mask) {
  // The old mask has to be read before the base class stores the new one, or no change could be
  // found below.
  const uint64_t old = GetMuteMask();
  ssSoundChip::SetMuteMask(mask);
  if (core_) ymf262_set_mute_mask(core_, uint32_t(mask));
  if (!HasRealChip()) return;
  // The exclusive or leaves just the changed bits: from 0x3 to 0x6 it is 0x5, so records 0 and 2
  // are sent again and record 1 is not.
  for (int bit = 0; bit < kRecords; ++bit)
    if (((old ^ mask) >> bit) & 1) ResendLevels(bit);
}

// ---- timers and interrupt ---------------------------------------------------------------------

int ssYMF262::OnTimerA() { return core_ ? ymf262_timer_over(core_, 0) : 0; }
int ssYMF262::OnTimerB() { return core_ ? ymf262_timer_over(core_, 1) : 0; }

// The core calls back through a plain function pointer; p is the object that Init registered with
// the handler.
void ssYMF262::OnCoreTimer(void* p, int timer, double period) { static_cast<ssYMF262*>(p)->timers_.Arm(timer, period); }

void ssYMF262::OnCoreIrq(void* p, int state) { static_cast<ssYMF262*>(p)->timers_.OnIrq(state); }

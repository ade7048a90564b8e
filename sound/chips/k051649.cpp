/*
 * Turns register writes at full addresses into five wavetable channels and mixes them into a mono
 * 16-bit buffer. Write stores the byte in image_, forwards it to a real cartridge if one is held,
 * and hands it to the page's layout; the handlers there fill channels_ and info_, and Render plays
 * from channels_. While device_ is set the handlers leave period, volume and key alone, so Render
 * finds them at zero and adds nothing. Init must run before Render, since it fills the output
 * curve and sets the rate.
 */
#include "sound/chips/k051649.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hwout/direct_device.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/chip_memory.h"

using namespace k051649;

namespace {

constexpr const char* kLabelFormats[3] = {"SCC #%d%s", "051649 #%d%s", "052539 #%d%s"};
constexpr const char* kNames[3] = {"SCC", "051649", "052539"};

uint8_t period_note(uint32_t clock, int period) {
  return note_from_frequency(double(clock) / (double(period + 1) * 32.0));
}

}  // namespace

// An unknown type falls back to the SCC, so type_ can index kNames and kLabelFormats without a
// check.
ss051649::ss051649(int type) : type_(type >= kTypeSCC && type <= kType052539 ? type : kTypeSCC) {
  name_ = kNames[type_];
  register_area_size_ = kDumpSize;
}

ss051649::~ss051649() {
  if (device_) {
    ResetDevice();
    ssReleaseDirectDevice(device_);
    device_ = nullptr;
  }
}

bool ss051649::Init(uint32_t clock, int output_rate) {
  clock_ = clock;
  rate_ = uint32_t(output_rate);
  // A later Init keeps the cartridge it already holds, even when the clock differs.
  if (!device_) {
    const uint32_t real_clock = clock * 2;
    if (type_ != kType052539 && ssHasDirectDevice(SS_DEV_SCC, real_clock))
      device_ = ssAcquireDirectDevice(SS_DEV_SCC, real_clock);
    if (!device_ && ssHasDirectDevice(SS_DEV_SCCPLUS, real_clock))
      device_ = ssAcquireDirectDevice(SS_DEV_SCCPLUS, real_clock);
  }
  for (int x = 0; x < kOutputHalfRange; ++x) {
    // A straight line of gain 25.6: x = 1279 gives 1279 x 128 / 5 = 32742. Entry 0 of the table is
    // not written here; Render clamps its sums to -1279 and so does not read it.
    const int16_t v = int16_t(std::min(x * 128 / 5, 32767));
    output_table_[kOutputHalfRange + x] = v;
    output_table_[kOutputHalfRange - x] = int16_t(-v);
  }
  Reset();
  if (device_) ResetDevice();
  char label[ssChannelInfo::kNameSize];
  for (int c = 0; c < kChannels; ++c) {
    std::snprintf(label, sizeof(label), kLabelFormats[type_], c, device_ ? "(D)" : "");
    chip_init_channel_label(info_[c], label, 0, 0);
  }
  SetMuteMask(0);
  return true;
}

void ss051649::Reset() {
  for (Channel& ch : channels_) {
    ch.phase = 0;
    ch.period = 0;
    ch.volume = 0;
    ch.key = false;
  }
  // The control block is cleared through Write while page_ still names the page in use, so the
  // display records and a real cartridge follow. The image is cleared only after that, because
  // Write may swap its halves. The wave arrays in channels_ keep their bytes.
  const uint32_t control = page_ == kSccPlusPage ? 0xB8A0 : 0x9880;
  for (uint32_t a = control; a < control + 16; ++a) Write(a, 0);
  std::memset(image_, 0, sizeof(image_));
  page_ = kSccPage;
  enabled_ = false;
}

// What the cartridge needs to start from silence: the SCC+ switched to SCC
// mode and its SCC bank selected, then every register of the layout cleared.
void ss051649::ResetDevice() {
  if (!device_) return;
  if (type_ != kType052539) {
    if (device_->GetKind() == SS_DEV_SCCPLUS) {
      device_->SetRegister(0xBFFE, 0);
      device_->SetRegister(0x9000, 63);
    }
    for (int a = 0x9800; a <= 0x98DF; ++a) device_->SetRegister(a, 0);
  } else {
    device_->SetRegister(0xBFFE, 32);
    device_->SetRegister(0xB000, 128);
    for (int a = 0xB800; a <= 0xB8DF; ++a) device_->SetRegister(a, 0);
  }
}

ssChannelInfo* ss051649::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &info_[channel] : nullptr;
}

int ss051649::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(image_, kDumpSize, dest, max_len, start);
}

int ss051649::KeyRegisterAddress() const { return page_ == kSccPlusPage ? 0xB8AF : 0x988F; }

void ss051649::SetMuteMask(uint64_t mask) {
  const uint64_t old = GetMuteMask();
  ssSoundChip::SetMuteMask(mask);
  if (!device_ || mask == old) return;
  // The image holds the keys as written, without the mask, so unmuting brings a held key back:
  // keys 0x1F with mask 0x02 send 0x1D, and mask 0 sends 0x1F again.
  const uint8_t keys = image_[KeyRegisterAddress() & 0xFF];
  device_->SetRegister(KeyRegisterAddress(), keys & ~uint8_t(mask));
}

void ss051649::Write(uint32_t address, uint8_t value) {
  const int page = int((address >> 8) & 0xFF);
  if (page != page_) {
    // The page in use always sits in the first half of the image.
    uint8_t other[256];
    std::memcpy(other, image_, 256);
    std::memcpy(image_, image_ + 256, 256);
    std::memcpy(image_ + 256, other, 256);
    page_ = page;
  }
  int r = int(address & 0xFF);
  image_[r] = value;
  const Layout* layout = page == kSccPage ? &kSccLayout : page == kSccPlusPage ? &kSccPlusLayout : nullptr;
  // For example 0x989F has r = 0x9F and is handled as 0x8F, the key register, so the mute mask
  // below applies to it too.
  if (layout && r >= layout->mirror && r < layout->mirror + 16) {
    // The second control block mirrors the first: the write lands there.
    r -= 16;
    image_[r] = value;
  }
  if (device_) {
    uint8_t sent = value;
    if (layout && r == layout->key) sent &= ~uint8_t(GetMuteMask());
    device_->SetRegister(int(address & 0xFFFF), sent);
  }
  if (layout) WriteLayoutRegister(*layout, r, value);
}

void ss051649::WriteLayoutRegister(const Layout& layout, int r, uint8_t value) {
  if (r < layout.period) {
    channels_[r / 32].wave[r & 31] = int8_t(value);
    // In the SCC layout channels 3 and 4 share one waveform.
    if (layout.shared_wave && r >= 0x60) channels_[4].wave[r & 31] = int8_t(value);
  } else if (r < layout.volume) {
    // Low and high registers alternate: r = 0x85 gives channel 2 and low register 0x84.
    WritePeriod((r - layout.period) / 2, layout.period + ((r - layout.period) & ~1));
  } else if (r < layout.key) {
    WriteVolume(r - layout.volume, value);
  } else if (r == layout.key) {
    WriteKeys(value);
  }
}

void ss051649::WritePeriod(int channel, int low_register) {
  // Write has already stored the new byte, so a write to either half rebuilds the whole period:
  // low 0x34 and high 0x12 give 0x234.
  const int period = ((image_[low_register + 1] & 0x0F) << 8) | image_[low_register];
  if (!device_) channels_[channel].period = uint16_t(period);
  info_[channel].note = period_note(clock_, period);
}

void ss051649::WriteVolume(int channel, uint8_t value) {
  const uint8_t v = value & 15;
  if (!device_) channels_[channel].volume = v;
  info_[channel].SetLevel(v * 8);
  // Only the display keys on by volume; Render still needs the key bit.
  if (v) info_[channel].KeyOn();
  else info_[channel].KeyOff();
}

void ss051649::WriteKeys(uint8_t value) {
  for (int c = 0; c < kChannels; ++c) {
    const bool on = (value >> c) & 1;
    if (on) info_[c].KeyOn();
    else info_[c].KeyOff();
    if (!device_) channels_[c].key = on;
  }
}

void ss051649::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count == 0 || !outputs[0]) return;
  auto* out = static_cast<int16_t*>(outputs[0]);
  // The output buffer holds the channel sum first (it stays inside +-1279),
  // then the output curve.
  std::fill(out, out + frames, int16_t(0));
  const uint64_t mute = GetMuteMask();
  // Dividing by the 32 waveform steps here makes step count steps, not cycles: clock 1789772,
  // period 253 and rate 44100 give about 20944, or 0.32 of a step per frame.
  const float rate = float(rate_ / 32);
  for (int c = 0; c < kChannels; ++c) {
    Channel& ch = channels_[c];
    if (!ch.volume || ch.period < kShortestPeriod || !ch.key) continue;
    // The waveform runs at clock / (16 x (period + 1)) Hz.
    const uint32_t step = uint32_t(float(clock_) / float((ch.period + 1) * 16) * 65536.0f / rate);
    // A muted channel's phase moves on by the whole block, so it is in the right place when
    // unmuted.
    if (mute & (uint64_t(1) << c)) {
      ch.phase += step * frames;
      continue;
    }
    const int volume = ch.volume;
    for (unsigned f = 0; f < frames; ++f) {
      // One channel reaches at most (-128 x 15) >> 3 = -240. The phase may overflow freely, since
      // its 65536 whole steps are a multiple of 32.
      out[f] = int16_t(out[f] + ((ch.wave[(ch.phase >> 16) & 31] * volume) >> 3));
      ch.phase += step;
    }
  }
  const int16_t* t = output_table_ + kOutputHalfRange;
  for (unsigned f = 0; f < frames; ++f)
    out[f] = t[std::clamp<int>(out[f], 1 - kOutputHalfRange, kOutputHalfRange - 1)];
}

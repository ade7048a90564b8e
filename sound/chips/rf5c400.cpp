/*
 * Wraps a single-instance sound core: host writes are mirrored, passed to the core and turned into
 * the channel display's notes, key states and levels. Reads and register dumps are answered from
 * the mirror, not from the core. Init must obtain the core's slot and a token before Render can
 * produce sound, which it does through the stream callback registered for that slot.
 */
#include "sound/chips/rf5c400.h"

#include <algorithm>
#include <cmath>

#include "classic/sound/sound_core.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/core_slots.h"

namespace {

// The core's one instance.
ssCoreSlots<1> slots;

constexpr int kLastPan = 71;  // pan indices from here on are silent

// Channel register numbers the display follows.
constexpr int kRegFrequency = 2;
constexpr int kRegPan = 6;
constexpr int kRegVolume = 8;

// The display's pitch: 2^octave x mantissa / 2048 times a C of 523.25 Hz
// two octaves down.
double display_frequency(uint16_t data) {
  // Example: 0x4800 has octave 2 and mantissa 2048, so 4 * 1 * 523.25 / 4 = 523.25 Hz.
  return std::pow(2.0, data >> 13) * (data & 0x1FFF) * 523.25 / 2048.0 * 0.25;
}

}  // namespace

ssRF5C400::ssRF5C400() { register_area_size_ = kRegisterArea; }

ssRF5C400::~ssRF5C400() {
  if (instance_ < 0) return;
  slots.Release(instance_, CHIP_TYPE_RF5C400, token_);
}

bool ssRF5C400::Init(uint32_t clock, int output_rate, const void* rom, uint32_t rom_size) {
  name_ = "RF5C400";
  clock_ = clock;
  chip_start_context(output_rate);
  if (instance_ < 0) instance_ = slots.Take();
  for (int c = 0; c < kChannels; ++c) chip_init_channel(channels_[c], "RF5C400", c, "%s #%d", 1, 0);
  if (instance_ < 0) {
    // Without a slot there is no core to mute, so only the base class's mask is cleared.
    ssSoundChip::SetMuteMask(0);
    return false;
  }
  // The slot is kept across Inits, so the old stream has to go before token_ is overwritten.
  if (token_) chip_stream_unregister(CHIP_TYPE_RF5C400, token_);  // a second Init starts afresh
  chip_region_set(0, rom, rom_size);
  config_ = rf5c400_start_config{0};
  chip_set_index(CHIP_TYPE_RF5C400);
  token_ = ssStartCore(rf5c400_info, instance_, clock, &config_);
  SetMuteMask(0);
  return token_ != nullptr;
}

uint16_t ssRF5C400::Read(uint32_t address) const { return mirror_[(address >> 1) & 0x7FF]; }

void ssRF5C400::Write(uint32_t address, uint16_t data) {
  const uint32_t i = (address >> 1) & 0x7FF;
  // Stored before the display code below runs, since UpdateLevels reads pan and volume back from
  // the mirror.
  mirror_[i] = data;
  // An object that got no slot still updates its mirror and display, but its writes do not reach
  // the core.
  if (instance_ == 0) rf5c400_write_0(i, data);

  if (i < uint32_t(kChannelWords)) {
    if (i == 1) {  // key register: bits 0-4 the channel, bit 5 shows it on
      ssChannelInfo& info = channels_[data & 0x1F];
      if (data & 0x20)
        info.KeyOn();
      else
        info.KeyOff();
    }
    return;
  }
  // Bits 5-9 of i select the channel and the low five bits its register, matching the 32-word
  // stride in UpdateLevels.
  const int c = int(i >> 5) & 0x1F;
  switch (i & 0x1F) {
    case kRegFrequency: channels_[c].note = note_from_frequency(display_frequency(data)); break;
    case kRegPan:
    case kRegVolume: UpdateLevels(c); break;
    default: break;
  }
}

// Levels from the volume and the two pan indices, as the core's pan law
// weighs them.
void ssRF5C400::UpdateLevels(int c) {
  const uint16_t pan = mirror_[kChannelWords + 32 * c + kRegPan];
  const uint16_t volume = mirror_[kChannelWords + 32 * c + kRegVolume];
  // The volume's low byte is an attenuation: 0 gives level 255, 0x10 gives 239 and 0xFF gives 0.
  // The left pan index is the low byte of the pan word, the right one the high byte.
  const int level = 255 - (volume & 0xFF);
  const int left = int(level * rf5c400_pan_table[std::min(pan & 0xFF, kLastPan)]);
  const int right = int(level * rf5c400_pan_table[std::min(pan >> 8, kLastPan)]);
  ssChannelInfo& info = channels_[c];
  chip_set_pan_from_levels(info, left, right, 256);
  info.SetLevels(left >> 1, right >> 1);
}

ssChannelInfo* ssRF5C400::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &channels_[channel] : nullptr;
}

int ssRF5C400::DumpRegisters(uint8_t* dest, int max_len, int start) {
  if (!dest || max_len <= 0 || start < 0 || start >= kRegisterArea) return 0;
  const int n = std::min(max_len, kRegisterArea - start);
  for (int k = 0; k < n; ++k) {
    // Works byte by byte so that an odd start is valid: byte 3 is the high half of the second
    // word.
    const int byte = start + k;
    const uint16_t w = mirror_[kChannelWords + byte / 2];
    dest[k] = uint8_t((byte & 1) ? w >> 8 : w);
  }
  return n;
}

void ssRF5C400::SetMuteMask(uint64_t mask) {
  ssSoundChip::SetMuteMask(mask);
  // The core takes 32 bits, one per channel; the base class keeps the full mask.
  rf5c400_set_mute_mask(token_, uint32_t(mask));
}

void ssRF5C400::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 2 || !outputs[0] || !outputs[1]) return;
  int32_t* out[2] = {static_cast<int32_t*>(outputs[0]), static_cast<int32_t*>(outputs[1])};
  const chip_stream_update_fn update = instance_ >= 0 ? chip_stream_callback(CHIP_TYPE_RF5C400, instance_) : nullptr;
  // Before a successful Init both buffers are filled with silence, so the caller does not mix
  // stale data.
  if (!update || !token_) {
    std::fill(out[0], out[0] + frames, 0);
    std::fill(out[1], out[1] + frames, 0);
    return;
  }
  update(token_, 0, out, int(frames));
}

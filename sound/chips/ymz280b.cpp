/*
 * Wraps one instance of the classic core: Init takes a slot, starts the core and keeps its token,
 * and the port, mute and render calls pass that token on. Register writes are also copied into a
 * mirror and decoded for the channel display, since the display is built from the writes and not
 * from the core's state. ReleaseCore gives the slot back.
 */
#include "sound/chips/ymz280b.h"

#include <algorithm>

#include "classic/sound/sound_core.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/core_slots.h"
#include "sound/chips/register_image.h"

namespace {

// Shared by all instances, so the limit of two counts every chip alive at the time.
ssCoreSlots<ssYMZ280B::kSlots> slots;

// The display's pitch: number x 440 / 128 Hz.
constexpr double kPitchHz = 440.0 / 128.0;

}  // namespace

ssYMZ280B::ssYMZ280B() = default;

ssYMZ280B::~ssYMZ280B() { ReleaseCore(); }

void ssYMZ280B::ReleaseCore() {
  // A negative slot makes a repeated call harmless, as when a derived destructor releases the core
  // before the base destructor runs.
  if (slot_ < 0) return;
  slots.Release(slot_, CHIP_TYPE_YMZ280B, token_);
  token_ = nullptr;
  slot_ = -1;
}

bool ssYMZ280B::Init(uint32_t clock, int output_rate, const void* rom, uint32_t rom_size, ymz280b_irq_fn irq) {
  name_ = "YMZ280B";
  clock_ = clock;
  for (int v = 0; v < kVoices; ++v) chip_init_channel(channels_[v], "YMZ280B", v, "%s #%d", 1, 0);
  // A second Init keeps the slot it already holds and replaces only the core in it.
  if (slot_ < 0) slot_ = slots.Take();
  if (slot_ < 0) {
    // No core exists on this path, so just the base class's mask is cleared.
    ssSoundChip::SetMuteMask(0);
    return false;
  }
  if (token_) chip_stream_unregister(CHIP_TYPE_YMZ280B, token_);  // a second Init starts afresh
  chip_start_context(output_rate);
  chip_region_set(0, rom, rom_size);
  // Held in a member because the core is started with its address.
  config_ = ymz280b_start_config{0, irq, nullptr, nullptr};
  chip_set_index(CHIP_TYPE_YMZ280B);
  token_ = ssStartCore(ymz280b_info, slot_, clock, &config_);
  sound_info_value v{};
  // The core is asked for its reset function through the info protocol, which needs no token for
  // this query.
  ymz280b_info(nullptr, SOUND_INFO_RESET, &v);
  if (token_) sound_info_get_fn<sound_reset_fn>(v)(token_);
  SetMuteMask(0);
  return token_ != nullptr;
}

void ssYMZ280B::Write(uint32_t port, uint8_t value) {
  if (!(port & 1)) {
    latch_ = value;
    ymz280b_write_register_port(token_, value);
  } else {
    mirror_[latch_] = value;
    ymz280b_write_data_port(token_, value);
  }
  UpdateView(latch_, value);
}

uint8_t ssYMZ280B::Read(uint32_t) { return ymz280b_read_status_port(token_); }

void ssYMZ280B::ShowPitch(int voice) {
  const VoiceView& vv = view_[voice];
  // With a mode set, only the low eight bits count: number 0x180 shows as 128, or 440 Hz, and
  // without a mode as 384, or 1320 Hz.
  const unsigned shown = vv.mode_set ? (vv.pitch & 0xFF) : vv.pitch;
  channels_[voice].note = note_from_frequency(shown * kPitchHz);
}

// The display follows the latched register after every port write; the
// address registers (bits 5-6 set) and the common registers show nothing.
void ssYMZ280B::UpdateView(uint8_t reg, uint8_t value) {
  if (reg >= 0x80 || (reg & 0x60)) return;
  // Four registers per voice: 0x0D is voice 3, register 1.
  const int v = (reg >> 2) & 7;
  ssChannelInfo& info = channels_[v];
  switch (reg & 3) {
    case 0:
      view_[v].pitch = uint16_t((view_[v].pitch & 0x100) | value);
      ShowPitch(v);
      break;
    case 1:
      view_[v].pitch = uint16_t(((value & 1) << 8) | (view_[v].pitch & 0xFF));
      ShowPitch(v);
      view_[v].mode_set = (value & 0x60) != 0;
      if (value & 0x80)
        info.KeyOn();
      else
        info.KeyOff();
      break;
    case 2: chip_set_level_by_pan(info, 127 - (value & 0x7F)); break;
    case 3: info.pan = uint8_t((value & 0x0F) + 2); break;
  }
}

ssChannelInfo* ssYMZ280B::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kVoices ? &channels_[channel] : nullptr;
}

int ssYMZ280B::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kMirrorSize, dest, max_len, start);
}

// Keeps the base class's mask and the core's own copy in step.
void ssYMZ280B::SetMuteMask(uint64_t mask) {
  ssSoundChip::SetMuteMask(mask);
  ymz280b_set_mute_mask(token_, uint32_t(mask));
}

// The stream's slot needn't match slot_, so the token is what identifies this chip.
chip_stream_update_fn ssYMZ280B::StreamCallback() const {
  if (!token_) return nullptr;
  // The stream went to the first free slot of the type: find this core's.
  for (int s = 0; s < CHIP_STREAM_SLOTS; ++s)
    if (chip_token(CHIP_TYPE_YMZ280B, s) == token_) return chip_stream_callback(CHIP_TYPE_YMZ280B, s);
  return nullptr;
}

void ssYMZ280B::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 2 || !outputs[0] || !outputs[1]) return;
  int32_t* out[2] = {static_cast<int32_t*>(outputs[0]), static_cast<int32_t*>(outputs[1])};
  const chip_stream_update_fn update = StreamCallback();
  // Without a core nothing would fill the buffers, so they are cleared here.
  if (!update) {
    std::fill(out[0], out[0] + frames, 0);
    std::fill(out[1], out[1] + frames, 0);
    return;
  }
  update(token_, 0, out, int(frames));
}

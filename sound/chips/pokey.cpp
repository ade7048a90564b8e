/*
 * One register write feeds two separate paths: the core gets the value and makes the samples,
 * while a local mirror of sixteen registers supplies the note and level shown for each channel.
 * Nothing shown flows back into the sound. Init creates the core, so it comes before any write,
 * read, mute or render.
 */
#include "sound/chips/pokey.h"

#include <algorithm>

#include "classic/sound/sound_core.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/register_image.h"

namespace {

const char* const kTypeNames[] = {"137430", "137324", "C012294"};

}  // namespace

ssPokey::ssPokey(int type, int index) : notes_(kNoteTableSize, 0), type_(type), index_(index) {
  register_area_size_ = kMirrorSize;
}

ssPokey::~ssPokey() { sound_core_free(core_); }

bool ssPokey::Init(uint32_t clock, int output_rate, ssOutputFormat output_mode) {
  name_ = kTypeNames[std::clamp(type_, 0, 2)];
  clock_ = clock;
  output_mode_ = output_mode;
  for (int c = 0; c < kChannels; ++c) {
    ssChannelInfo& info = channels_[c];
    // Chip index 1 labels its channels 5 to 8.
    chip_init_channel(info, name_.c_str(), index_ * kChannels + c + 1);
    if (output_mode == SS_OUTPUT_MONO32_LEFT)
      chip_set_pan_bits(info, true, false);
    else if (output_mode == SS_OUTPUT_MONO32_RIGHT)
      chip_set_pan_bits(info, false, true);
  }
  build_period_note_table(notes_.data(), kNoteTableSize, [clock](int n) { return double(clock) / n; });
  // A repeated Init replaces the core, so a pointer taken earlier from GetCore goes stale. The
  // mute mask follows the creation because it is passed on to the new core.
  sound_core_free(core_);
  core_ = pokey_create(clock, output_rate, nullptr);
  pokey_reset(core_);
  SetMuteMask(0);
  return true;
}

void ssPokey::Write(uint32_t reg, uint8_t value) {
  mirror_[reg & 15] = value;
  // Registers 0-7 pair up by channel, so register 5 gives channel index 2. The mirror is stored
  // first because UpdateChannel reads it.
  if ((reg & 15) <= POKEY_AUDC4) UpdateChannel(int(reg & 15) >> 1);
  pokey_write(core_, int(reg & 15), value);
}

uint8_t ssPokey::Read(uint32_t reg) { return pokey_read(core_, int(reg & 0xFF)); }

// Divider the display shows for a channel, by the joins and clocks.
int ssPokey::ShownDivider(int c) const {
  const uint8_t ctl = mirror_[POKEY_AUDCTL];
  const int audf = mirror_[2 * c];
  const bool joined = (c == 1 && (ctl & POKEY_JOIN_12)) || (c == 3 && (ctl & POKEY_JOIN_34));
  const bool full_clock = (c < 2) ? (ctl & POKEY_CH1_FULL_CLOCK) : (ctl & POKEY_CH3_FULL_CLOCK);
  // The upper channel of a joined pair holds the high byte: 1 there and 44 below give 300, or a
  // divider of 307 on the full clock.
  const int joined_value = joined ? audf * 256 + mirror_[2 * (c - 1)] : audf;
  if (full_clock && (c == 0 || c == 2)) return audf + 4;
  if (full_clock && joined) return joined_value + 7;
  return (joined_value + 1) * ((ctl & POKEY_CLOCK_15K) ? POKEY_DIV_15K : POKEY_DIV_64K);
}

void ssPokey::UpdateChannel(int c) {
  ssChannelInfo& info = channels_[c];
  const int v = mirror_[2 * c + 1] & POKEY_AUDC_VOLUME;
  const uint8_t ctl = mirror_[POKEY_AUDCTL];
  // Channels that clock a high-pass filter are not heard themselves.
  const bool filter_clock = (c == 0 && (ctl & POKEY_HIPASS_1_BY_3)) || (c == 1 && (ctl & POKEY_HIPASS_2_BY_4));
  if (v == 0 || filter_clock) {
    if (info.status & 0x7F) info.status &= ssChannelInfo::kKeyOnEvent;
    return;
  }
  // Joined dividers on the 15 kHz clock reach beyond the table.
  const int divider = ShownDivider(c);
  const uint8_t note = divider < kNoteTableSize ? notes_[size_t(divider)] : note_from_frequency(double(clock_) / divider);
  // The level is set only at a key-on, from 11 for volume 1 to 123 for volume 15; a volume change
  // on a held note leaves it.
  if ((info.status & 0x7F) == 0 || info.note != note) {
    info.note = note;
    info.KeyOn();
    info.SetLevel(v * 8 + 3);
  }
}

ssChannelInfo* ssPokey::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kChannels ? &channels_[channel] : nullptr;
}

int ssPokey::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kMirrorSize, dest, max_len, start);
}

void ssPokey::SetMuteMask(uint64_t mask) {
  ssSoundChip::SetMuteMask(mask);
  pokey_set_mute_mask(core_, uint32_t(mask));
}

void ssPokey::Render(void** outputs, unsigned frames, unsigned output_count) {
  // Without a buffer the core does not advance.
  if (!outputs || output_count < 1 || !outputs[0]) return;
  int32_t* out = static_cast<int32_t*>(outputs[0]);
  std::fill(out, out + frames, 0);
  int32_t* buffers[1] = {out};
  pokey_update(core_, buffers, int(frames));
}

/*
 * Connects a driver to one of two sound core instances and turns the core's samples into mixer
 * frames. Init takes an instance, starts the core and keeps its token for later calls. Register
 * writes go to the core first and then into a byte mirror that also drives the channel display;
 * register reads are answered by the core, not the mirror. Render pulls single samples from the
 * core's stream callback and resamples them, carrying leftover time and held values from call to
 * call.
 */
#include "sound/chips/scsp.h"

#include <algorithm>
#include <cmath>

#include "classic/sound/sound_core.h"
#include "sound/chips/channel_view.h"
#include "sound/chips/core_slots.h"
#include "sound/chips/register_image.h"

namespace {
// One output sample from the core's sum: the headroom of the 32 slots,
// saturated to 16 bits.
inline int32_t Word(int32_t sum) { return std::clamp(sum >> ssSCSP::kHeadroomShift, -32768, 32767); }

// Core instances in use.
ssCoreSlots<ssSCSP::kInstances> slots;

}  // namespace

ssSCSP::ssSCSP() { register_area_size_ = kMirrorSize; }

ssSCSP::~ssSCSP() {
  if (instance_ < 0) return;
  slots.Release(instance_, CHIP_TYPE_SCSP, token_);
}

bool ssSCSP::Init(uint32_t clock, int output_rate, void* ram, uint32_t ram_size, scsp_irq_fn irq) {
  const int rate = output_rate;
  name_ = "YMF292";
  clock_ = clock;
  // Clears the leftover time and the held values too, so nothing of an earlier run blends into the
  // first frame.
  resampler_ = Resampler{};
  resampler_.output_period = 1.0f / float(rate);
  for (int s = 0; s < kSlots; ++s) chip_init_channel(channels_[s], "YMF292", s, "%s #%d", 1, 0);

  if (instance_ < 0) instance_ = slots.Take();
  if (instance_ < 0) {
    // There is no core token here, so only the base class's mask is set, bypassing the override
    // that passes the token on.
    ssSoundChip::SetMuteMask(0);
    return false;
  }
  // A second Init starts a fresh core; the old state's stream slot goes
  // first so that the new one lands on the instance's slot.
  if (token_) chip_stream_unregister(CHIP_TYPE_SCSP, token_);
  chip_start_context(rate);
  chip_region_set(instance_, ram, ram_size);
  config_ = scsp_start_config{instance_, 0, irq};
  chip_set_index(CHIP_TYPE_SCSP);
  token_ = ssStartCore(scsp_info, instance_, clock, &config_);
  SetMuteMask(0);
  // Each newly started core has to be given the flag, which may have been set before this start.
  scsp_set_big_endian_ram(token_, big_endian_ram_);
  return token_ != nullptr;
}

void ssSCSP::SetBigEndianRam(bool big_endian) {
  big_endian_ram_ = big_endian;
  scsp_set_big_endian_ram(token_, big_endian);
}

uint16_t ssSCSP::Read0(uint32_t address, uint16_t mask) {
  return scsp_read_0((address >> 1) & 0xFFF, mask);
}

uint16_t ssSCSP::Read1(uint32_t address, uint16_t mask) {
  return scsp_read_1((address >> 1) & 0xFFF, mask);
}

// The 0 picks the core instance, while the mirror is this object's own, so the two match only if
// callers use the functions for their own instance. Byte address 0x400 is word 0x200.
void ssSCSP::Write0(uint32_t address, uint16_t data, uint16_t mask) {
  scsp_write_0((address >> 1) & 0xFFF, data, mask);
  UpdateMirror(address, data, mask);
}

void ssSCSP::Write1(uint32_t address, uint16_t data, uint16_t mask) {
  scsp_write_1((address >> 1) & 0xFFF, data, mask);
  UpdateMirror(address, data, mask);
}

void ssSCSP::MidiIn(uint8_t byte) { scsp_midi_in(byte); }

// The high byte comes first in the mirror, so bit 9 of the word is bit 1 here.
int ssSCSP::GetMemorySizeBit() const { return (mirror_[0x400] >> 1) & 1; }

uint8_t* ssSCSP::GetRegisterPointer(uint32_t offset) {
  return offset >= uint32_t(kMirrorSize) ? mirror_ : mirror_ + (offset & 0xFFF);
}

// The mask names the bits the write leaves alone: 0 writes both bytes,
// 0x00FF only the high byte, 0xFF00 only the low byte.
void ssSCSP::UpdateMirror(uint32_t address, uint16_t data, uint16_t mask) {
  const uint32_t p = address & 0xFFF;
  const bool high = (mask & 0xFF00) == 0;
  const bool low = (mask & 0x00FF) == 0;
  if (mask == 0 || mask == 0x00FF) mirror_[p] = uint8_t(data >> 8);
  if ((mask == 0 || mask == 0xFF00) && p + 1 < uint32_t(kMirrorSize)) mirror_[p + 1] = uint8_t(data);

  // Slots take 0x20 bytes each: 0x02C is slot 1, register 0x0C.
  if (p >= 0x400) return;
  ssChannelInfo& info = channels_[p >> 5];
  switch (p & 0x1E) {
    case 0x00:  // key-on bit 11
      if (high) {
        if (data & 0x0800)
          info.KeyOn();
        else
          info.KeyOff();
      }
      break;
    case 0x0C:  // total level
      if (low) info.SetLevel(chip_clip_level(data & 0xFF));
      break;
    default: break;
  }
}

ssChannelInfo* ssSCSP::GetChannelInfo(int channel) {
  return channel >= 0 && channel < kSlots ? &channels_[channel] : nullptr;
}

int ssSCSP::DumpRegisters(uint8_t* dest, int max_len, int start) {
  return chip_dump_image(mirror_, kMirrorSize, dest, max_len, start);
}

void ssSCSP::SetMuteMask(uint64_t mask) {
  ssSoundChip::SetMuteMask(mask);
  scsp_set_mute_mask(token_, uint32_t(mask));
}

void ssSCSP::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (!outputs || output_count < 1 || !outputs[0]) return;
  auto* out = static_cast<int32_t*>(outputs[0]);
  const chip_stream_update_fn update = instance_ >= 0 ? chip_stream_callback(CHIP_TYPE_SCSP, instance_) : nullptr;
  void* const token = instance_ >= 0 ? chip_token(CHIP_TYPE_SCSP, instance_) : nullptr;
  if (!update || !token) {
    std::fill(out, out + 2 * size_t(frames), 0);
    return;
  }
  Resampler& r = resampler_;
  int32_t pair[2];
  int32_t* chip_out[1] = {pair};
  for (unsigned i = 0; i < frames; ++i) {
    const float previous_left = r.held_left;
    const float previous_right = r.held_right;
    // The accumulator is chip time produced but not yet played. At 22,050 Hz a frame needs two
    // chip samples, which are averaged; at 88,200 Hz every second frame finds enough time left and
    // reuses the held pair.
    if (r.output_period > r.accumulator) {
      r.held_left = r.held_right = 0;
      int n = 0;
      do {
        r.accumulator += kChipPeriod;
        update(token, 0, chip_out, 1);
        r.held_left += float(pair[0]);
        r.held_right += float(pair[1]);
        ++n;
      } while (r.accumulator < r.output_period);
      r.held_left /= float(n);
      r.held_right /= float(n);
    }
    r.accumulator -= r.output_period;
    // The leftover time weighs the previous frame's values. The weights are
    // formed first so that a frame with no leftover is the held value
    // exactly.
    const float previous_weight = r.accumulator / kChipPeriod;
    // The leftover is less than one chip period, so both weights stay between 0 and 1.
    const float held_weight = 1.0f - previous_weight;
    out[2 * i] = Word(int32_t(held_weight * r.held_left + previous_weight * previous_left));
    out[2 * i + 1] = Word(int32_t(held_weight * r.held_right + previous_weight * previous_right));
  }
}
